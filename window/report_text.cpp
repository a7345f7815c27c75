#include "report_text.h"

#include "tarnwell.h"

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

const QString crlf = QStringLiteral("\r\n");

}  // namespace

QString VersionReportText(std::uint32_t mask, const RecordCountFn &recordCount, const LocationFn &getIp)
{
    if (mask == 0)
        return QStringLiteral("打开IP数据库错误!") + crlf + QStringLiteral("请把本程序和IP数据库放置在同一个目录下。");

    QString report;
    for (const ReportRow &row : reportRows) {
        if ((mask & row.bit) == 0)
            continue;
        report += QString::fromUtf16(row.countLabel) + QString::number(recordCount(row.bit)) + crlf;
        report += QString::fromUtf16(row.versionLabel) + getIp(QString::fromUtf16(row.versionAddress)) + crlf;
    }
    return report;
}

}  // namespace ostrel
