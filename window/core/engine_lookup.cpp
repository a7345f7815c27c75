#include "engine_lookup.h"

#include "address_reader.h"
#include "fixed_texts.h"
#include "query_text.h"
#include "report_text.h"
#include "tarnwell.h"
#include "tarnwell_engine.h"
#include "typed_address.h"

#include <optional>
#include <string>

namespace ostrel {
namespace {

const tw_wchar_t *wide(const std::u16string &text)
{
    return reinterpret_cast<const tw_wchar_t *>(text.c_str());
}

// The window never runs the attach entry, so the engine has no fixed texts to
// answer a family without a database with: the window says 未知数据 itself,
// as the library and the console tool do.
std::u16string locationOf(const tarnwell::LookupResult<std::u16string> &answer)
{
    if (answer.status == tarnwell::LookupStatus::kNoDatabase)
        return LocationText(text::UnknownData, answer.local);
    return LocationText(answer.country, answer.local);
}

}  // namespace

std::u16string GetIP(const std::u16string &text)
{
    return locationOf(tarnwell::LookupTextUtf16(wide(text)));
}

std::u16string BoxQueryText(const std::u16string &input)
{
    const std::optional<std::string> folded = tarnwell::FoldTypedAddress(input);
    if (!folded)
        return InvalidQueryText();
    const std::u16string text(folded->begin(), folded->end());
    const bool address = IsIpv6W(wide(text)) ? tarnwell::ReadAddress(text).has_value() : IsIpv4W(wide(text));
    return address ? QueryText(input, GetIP(text)) : InvalidQueryText();
}

std::u16string ReloadAndReport()
{
    ReloadDatabase();
    return VersionReportText(tarnwell::CatalogueUtf16(), [](const tarnwell::IpAddress &address) {
        return locationOf(tarnwell::LookupUtf16(address));
    });
}

}  // namespace ostrel
