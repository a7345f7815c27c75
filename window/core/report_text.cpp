#include "report_text.h"

#include "fixed_texts.h"
#include "tarnwell.h"
#include "text_util.h"

#include <array>

namespace ostrel {
namespace {

struct ReportRow {
    std::uint32_t bit;
    const char16_t *countLabel;
    const char16_t *versionLabel;
    // Each database's edition is stored as the location of an address no real
    // range uses, at the top of its family's space.
    const char16_t *versionAddress;
};

// Report order; it differs from the bit order.
constexpr std::array<ReportRow, 5> reportRows{{
    {DB_QQWRY_DAT, u"  纯真IPv4数据库记录数: ", u"        qqwry.dat 版本: ", u"255.255.255.254"},
    {DB_QQWRY_DB, u"  纯真IPv4数据库记录数: ", u"         qqwry.db 版本: ", u"255.255.255.254"},
    {DB_SIXLODE, u"   Kv IPv6数据库记录数: ", u"       sixlode.db 版本: ", u"FFFF:FFFF:FFFF:FFFE::"},
    {DB_MYIP_V4, u"自定义IPv4数据库记录数: ", u"         myip.dbf 版本: ", u"255.255.255.255"},
    {DB_MYIP_V6, u"自定义IPv6数据库记录数: ", u"         myip.dbf 版本: ", u"FFFF:FFFF:FFFF:FFFF::"},
}};

constexpr std::u16string_view crlf = u"\r\n";

std::u16string refusedLines(const std::vector<RefusedFile> &refused)
{
    std::u16string lines;
    for (const RefusedFile &file : refused)
        lines += std::u16string(text::DatabaseRefused) + u" " + file.name + u": " + file.reason + std::u16string(crlf);
    return lines;
}

}  // namespace

std::u16string VersionReportText(std::uint32_t mask, const RecordCountFn &recordCount, const LocationFn &getIp,
                                 const std::vector<RefusedFile> &refused)
{
    if (mask == 0) {
        // The advice to put the files beside the program only helps when none is there.
        if (refused.empty())
            return std::u16string(text::NoDatabase) + std::u16string(crlf) + text::NoDatabaseAdvice;
        return std::u16string(text::NoDatabase) + std::u16string(crlf) + refusedLines(refused);
    }

    std::u16string report;
    for (const ReportRow &row : reportRows) {
        if ((mask & row.bit) == 0)
            continue;
        report += row.countLabel + Decimal(recordCount(row.bit)) + std::u16string(crlf);
        report += row.versionLabel + getIp(row.versionAddress) + std::u16string(crlf);
    }
    return report + refusedLines(refused);
}

}  // namespace ostrel
