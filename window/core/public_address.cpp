#include "public_address.h"

#include "fixed_texts.h"
#include "query_text.h"
#include "text_util.h"

namespace ostrel {
namespace {

// Enough of an answer that is no address to recognise it by.
constexpr std::size_t shownPart = 64;

}  // namespace

std::u16string AnswerLine(std::u16string_view text)
{
    return std::u16string(Trimmed(text.substr(0, text.find_first_of(u"\r\n"))));
}

std::u16string PublicAddressReport(const Answer &answer, std::u16string_view host, std::chrono::milliseconds limit,
                                   const std::function<bool(const std::u16string &)> &isAddress,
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
    case Failure::None:
        break;
    }
    if (answer.status != 0 && (answer.status < 200 || answer.status > 299))
        return PublicAddressFailureText(text::ServerStatus + Decimal(answer.status));
    const std::u16string line = AnswerLine(answer.text);
    if (line.empty())
        return PublicAddressFailureText(text::EmptyAnswer);
    if (!isAddress(line)) {
        const std::u16string part = line.size() > shownPart ? line.substr(0, shownPart) + u"…" : line;
        return PublicAddressFailureText(text::NotAnAddress + part);
    }
    return PublicAddressText(line, getIp(line));
}

}  // namespace ostrel
