#include "engine_lookup.h"

#include "address_reader.h"
#include "fixed_texts.h"
#include "query_text.h"
#include "report_text.h"
#include "tarnwell.h"
#include "tarnwell_embedded.h"
#include "typed_address.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {
namespace {

// The slots a reload filled; the engine keeps them process-wide, and so does the window.
std::uint32_t loadedMask = 0;

const tw_wchar_t *wide(const std::u16string &text)
{
    return reinterpret_cast<const tw_wchar_t *>(text.c_str());
}

std::u16string copied(const tw_wchar_t *text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

struct DatabaseFile {
    std::uint32_t database;
    const char16_t *name;
};

// Report order. MyIP.dbf fills two slots; its IPv4 slot speaks for both.
constexpr std::array<DatabaseFile, 4> databaseFiles{{
    {DB_QQWRY_DAT, u"QQWry.dat"},
    {DB_QQWRY_DB, u"QQWry.db"},
    {DB_SIXLODE, u"Sixlode.db"},
    {DB_MYIP_V4, u"MyIP.dbf"},
}};

// The window's own wording for each reason; null for a file no check refused.
const char16_t *describe(tarnwell::LoadCheck check)
{
    using tarnwell::LoadCheck;
    switch (check) {
    case LoadCheck::kPassed:
        return nullptr;
    case LoadCheck::kHeaderCutShort:
        return text::RefusedHeaderCutShort;
    case LoadCheck::kNotIpdb:
        return text::RefusedNotIpdb;
    case LoadCheck::kVersionTooHigh:
        return text::RefusedVersionTooHigh;
    case LoadCheck::kOffsetWidthOutOfRange:
        return text::RefusedOffsetWidth;
    case LoadCheck::kKeyWidthOutOfRange:
        return text::RefusedKeyWidth;
    case LoadCheck::kIndexPastEnd:
        return text::RefusedIndexPastEnd;
    case LoadCheck::kIndexCutShort:
        return text::RefusedIndexCutShort;
    case LoadCheck::kLastEntryBeforeFirst:
        return text::RefusedLastEntryBeforeFirst;
    case LoadCheck::kNegativeRecordCount:
        return text::RefusedNegativeRecordCount;
    case LoadCheck::kNegativeHeaderLength:
        return text::RefusedNegativeHeaderLength;
    case LoadCheck::kRecordLengthOutOfRange:
        return text::RefusedRecordLength;
    case LoadCheck::kDescriptorsPastEnd:
        return text::RefusedDescriptorsPastEnd;
    case LoadCheck::kFieldBeyondRecord:
        return text::RefusedFieldBeyondRecord;
    }
    return nullptr;
}

// Files the reload's load checks refused, with the reason. A file it could not
// read at all is taken for absent: the engine cannot tell the two apart.
std::vector<RefusedFile> refusedFiles()
{
    std::vector<RefusedFile> refused;
    for (const DatabaseFile &file : databaseFiles)
        if (const char16_t *reason = describe(tarnwell::DatabaseLoadCheck(file.database)))
            refused.push_back({file.name, reason});
    return refused;
}

}  // namespace

std::u16string GetIP(const std::u16string &text)
{
    const AddressRecordW *record = GetAddressW(wide(text));
    std::u16string country = copied(record->country);
    const std::u16string local = copied(record->local);
    const std::uint32_t family = tarnwell::AnswersAsIpv4(wide(text)) ? DB_QQWRY_DB | DB_QQWRY_DAT : DB_SIXLODE;
    // The engine's text for this case comes from a string table this program does not carry.
    if (country.empty() && local.empty() && (loadedMask & family) == 0)
        country = text::UnknownData;
    return LocationText(country, local);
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
    loadedMask = ReloadDatabase();
    return VersionReportText(
        loadedMask, [](std::uint32_t bit) { return GetRecordCount(static_cast<std::int32_t>(bit)); }, GetIP,
        refusedFiles());
}

}  // namespace ostrel
