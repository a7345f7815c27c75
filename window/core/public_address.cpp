#include "public_address.h"

#include "address_reader.h"
#include "fixed_texts.h"
#include "query_text.h"
#include "text_util.h"

namespace ostrel {
namespace {

// Enough of an answer that is no address to recognise it by: its first line,
// marked as cut when anything follows.
std::u16string shownPart(const Answer &answer)
{
    const std::u16string_view whole = Trimmed(answer.text);
    const std::u16string line = AnswerLine(whole);
    return Shortened(line, line.size() < whole.size() || answer.pastCap);
}

}  // namespace

std::u16string AnswerLine(std::u16string_view text)
{
    return std::u16string(Trimmed(text.substr(0, text.find_first_of(u"\r\n"))));
}

std::optional<std::u16string> AddressInAnswer(std::u16string_view text)
{
    std::u16string line = AnswerLine(text);
    if (!tarnwell::ReadAddress(line))
        return std::nullopt;
    return line;
}

std::u16string PublicAddressReport(const Answer &answer, std::u16string_view host, std::chrono::milliseconds limit,
                                   const std::function<std::u16string(const std::u16string &)> &getIp)
{
    switch (answer.failure) {
    case Failure::CouldNotConnect:
        return PublicAddressFailureText(text::CouldNotConnect + std::u16string(host));
    case Failure::NoAnswer: {
        const std::int64_t ms = limit.count();
        const std::u16string waited =
            ms % 1000 == 0 ? Decimal(ms / 1000) + text::Seconds : Decimal(ms) + text::Milliseconds;
        return PublicAddressFailureText(text::NoAnswerWithin + waited);
    }
    case Failure::Cancelled:
        return PublicAddressFailureText(text::QueryCancelled);
    case Failure::CutShort:
        return PublicAddressFailureText(text::CutShort);
    case Failure::NotHttp:
        return PublicAddressFailureText(text::NotHttp);
    case Failure::ClosedWithoutAnswer:
        return PublicAddressFailureText(text::ClosedWithoutAnswer);
    case Failure::TooManyRedirects:
        return PublicAddressFailureText(text::TooManyRedirects);
    case Failure::None:
        break;
    }
    if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
        return PublicAddressFailureText(text::ServerStatus + Decimal(answer.status));
    if (Trimmed(answer.text).empty())
        return PublicAddressFailureText(text::EmptyAnswer);
    // An answer too long to read whole is no address, whatever its first line.
    const std::optional<std::u16string> address = answer.pastCap ? std::nullopt : AddressInAnswer(answer.text);
    if (!address)
        return PublicAddressFailureText(text::NotAnAddress + shownPart(answer));
    return PublicAddressText(*address, getIp(*address));
}

}  // namespace ostrel
