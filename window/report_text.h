// The version report: one pair of lines per loaded database, built from the
// reload mask, the record counts and the answers for each database's fixed
// version address. Pure text work; the window supplies the engine calls.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace ostrel {

using RecordCountFn = std::function<std::uint64_t(std::uint32_t bit)>;
using LocationFn = std::function<QString(const QString &address)>;

// The text txOut shows after a reload that returned `mask`.
QString VersionReportText(std::uint32_t mask, const RecordCountFn &recordCount, const LocationFn &getIp);

}  // namespace ostrel
