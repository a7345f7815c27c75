#include "engine_lookup.h"

#include "fixed_texts.h"
#include "query_text.h"
#include "report_text.h"
#include "slots.h"
#include "tarnwell.h"

#include <array>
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
    int slot;
    const char16_t *name;
};

// Report order. MyIP.dbf fills two slots; its IPv4 slot speaks for both.
constexpr std::array<DatabaseFile, 4> databaseFiles{{
    {tarnwell::kSlotQQWryDat, u"QQWry.dat"},
    {tarnwell::kSlotQQWryDb, u"QQWry.db"},
    {tarnwell::kSlotSixlode, u"Sixlode.db"},
    {tarnwell::kSlotMyIpV4, u"MyIP.dbf"},
}};

const char16_t *describe(tarnwell::LoadRefusal reason)
{
    using tarnwell::LoadRefusal;
    switch (reason) {
    case LoadRefusal::TooShort:
        return text::RefusedTooShort;
    case LoadRefusal::BadMagic:
        return text::RefusedBadMagic;
    case LoadRefusal::UnknownVersion:
        return text::RefusedUnknownVersion;
    case LoadRefusal::BadWidths:
        return text::RefusedBadWidths;
    case LoadRefusal::BadLengths:
        return text::RefusedBadLengths;
    case LoadRefusal::IndexReversed:
        return text::RefusedIndexReversed;
    case LoadRefusal::IndexOutsideFile:
        return text::RefusedIndexOutsideFile;
    case LoadRefusal::OutOfMemory:
        return text::RefusedOutOfMemory;
    case LoadRefusal::None:
    case LoadRefusal::Unreadable:
        break;
    }
    return nullptr;
}

// Files the reload refused, with the engine's reason. A file it could not
// read at all is taken for absent: the engine cannot tell the two apart.
std::vector<RefusedFile> refusedFiles()
{
    std::vector<RefusedFile> refused;
    for (const DatabaseFile &file : databaseFiles)
        if (const char16_t *reason = describe(tarnwell::engine().slotRefusal[file.slot]))
            refused.push_back({file.name, reason});
    return refused;
}

}  // namespace

std::u16string GetIP(const std::u16string &text)
{
    const AddressRecordW *record = GetAddressW(wide(text));
    std::u16string country = copied(record->country);
    const std::u16string local = copied(record->local);
    const std::uint32_t family = IsIpv6W(wide(text)) ? DB_SIXLODE : DB_QQWRY_DB | DB_QQWRY_DAT;
    // The engine's text for this case comes from a string table this program does not carry.
    if (country.empty() && local.empty() && (loadedMask & family) == 0)
        country = text::UnknownData;
    return LocationText(country, local);
}

bool IsAddressText(const std::u16string &text)
{
    return IsIpv6W(wide(text)) || IsIpv4W(wide(text));
}

std::u16string ReloadAndReport()
{
    loadedMask = ReloadDatabase();
    return VersionReportText(
        loadedMask, [](std::uint32_t bit) { return GetRecordCount(static_cast<std::int32_t>(bit)); }, GetIP,
        refusedFiles());
}

}  // namespace ostrel
