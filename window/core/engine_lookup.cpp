#include "engine_lookup.h"

#include "platform.h"
#include "query_text.h"
#include "report_text.h"
#include "fixed_texts.h"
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
    std::uint32_t bits;
    const char16_t *name;
};

// MyIP.dbf fills two slots: it loaded when either did.
constexpr std::array<DatabaseFile, 4> databaseFiles{{
    {DB_QQWRY_DAT, u"QQWry.dat"},
    {DB_QQWRY_DB, u"QQWry.db"},
    {DB_SIXLODE, u"Sixlode.db"},
    {DB_MYIP_V4 | DB_MYIP_V6, u"MyIP.dbf"},
}};

// Files beside the program that the reload did not take. The engine says only
// that it refused a file; what the window can tell apart is an empty file and
// one whose content the load check turned down. A file that cannot be read
// at all is taken for absent.
std::vector<RefusedFile> refusedFiles(std::uint32_t mask)
{
    std::vector<RefusedFile> refused;
    tw_wchar_t directory[tarnwell::kMaxPath];
    if (!tarnwell::GetModuleDirectory(nullptr, directory))
        return refused;
    for (const DatabaseFile &file : databaseFiles) {
        if (mask & file.bits)
            continue;
        tw_wchar_t path[tarnwell::kMaxPath];
        if (!tarnwell::PathCombineW(path, directory, wide(file.name)))
            continue;
        tarnwell::ImageBytes content;
        if (!tarnwell::ReadWholeFile(path, 0, content))
            continue;
        refused.push_back({file.name, content.size() == 0 ? text::ReasonEmpty : text::ReasonDamaged});
    }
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
        refusedFiles(loadedMask));
}

}  // namespace ostrel
