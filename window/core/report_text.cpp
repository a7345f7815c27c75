#include "report_text.h"

#include "fixed_texts.h"
#include "text_util.h"

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

// The window's labels for each database, in report order, which differs from
// the slot order.
struct ReportLabels {
    std::uint32_t database;
    const char16_t *countLabel;
    const char16_t *versionLabel;
};

constexpr std::array<ReportLabels, 5> reportLabels{{
    {DB_QQWRY_DAT, u"  纯真IPv4数据库记录数: ", u"        qqwry.dat 版本: "},
    {DB_QQWRY_DB, u"  纯真IPv4数据库记录数: ", u"         qqwry.db 版本: "},
    {DB_SIXLODE, u"   Kv IPv6数据库记录数: ", u"       sixlode.db 版本: "},
    {DB_MYIP_V4, u"自定义IPv4数据库记录数: ", u"         myip.dbf 版本: "},
    {DB_MYIP_V6, u"自定义IPv6数据库记录数: ", u"         myip.dbf 版本: "},
}};

constexpr std::u16string_view crlf = u"\r\n";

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

const tarnwell::CatalogueEntry<std::u16string> *entryOf(const Catalogue &catalogue, std::uint32_t database)
{
    const auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                    [database](const auto &entry) { return entry.database == database; });
    return found == catalogue.end() ? nullptr : &*found;
}

// One line per refused file, in report order. MyIP.dbf fills two slots from
// one file and one check: it is named once.
std::u16string refusedLines(const Catalogue &catalogue)
{
    std::u16string lines;
    std::vector<std::u16string> named;
    for (const ReportLabels &labels : reportLabels) {
        const auto *entry = entryOf(catalogue, labels.database);
        const char16_t *reason = entry ? describe(entry->refusal) : nullptr;
        if (!reason || std::find(named.begin(), named.end(), entry->fileName) != named.end())
            continue;
        named.push_back(entry->fileName);
        lines += std::u16string(text::DatabaseRefused) + u" " + entry->fileName + u": " + reason + std::u16string(crlf);
    }
    return lines;
}

}  // namespace

std::u16string VersionReportText(const Catalogue &catalogue, const LocationFn &getIp)
{
    std::u16string report;
    for (const ReportLabels &labels : reportLabels) {
        const auto *entry = entryOf(catalogue, labels.database);
        if (!entry || !entry->loaded)
            continue;
        report += labels.countLabel + Decimal(entry->recordCount) + std::u16string(crlf);
        report += labels.versionLabel + getIp(entry->editionAddress) + std::u16string(crlf);
    }
    if (!report.empty())
        return report + refusedLines(catalogue);
    // The advice to put the files beside the program only helps when none is there.
    const std::u16string refused = refusedLines(catalogue);
    return std::u16string(text::NoDatabase) + std::u16string(crlf) +
           (refused.empty() ? text::NoDatabaseAdvice : refused);
}

}  // namespace ostrel
