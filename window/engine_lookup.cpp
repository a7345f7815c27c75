/*
 * Wraps the engine's lookup and reload calls, turning their raw results into window text.
 */
#include "engine_lookup.h"

#include "query_text.h"
#include "report_text.h"
#include "tarnwell.h"

namespace ostrel {

QString GetIP(const QString &text)
{
    const AddressRecordW *record = GetAddressW(reinterpret_cast<const tw_wchar_t *>(text.utf16()));
    return LocationText(QStringView(record->country), QStringView(record->local));
}

QString ReloadAndReport()
{
    const std::uint32_t mask = ReloadDatabase();
    // The reload must come first: its mask and the fresh databases feed this report.
    return VersionReportText(
        mask, [](std::uint32_t bit) { return GetRecordCount(static_cast<std::int32_t>(bit)); }, GetIP);
}

}  // namespace ostrel
