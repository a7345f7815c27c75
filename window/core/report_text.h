// The version report: one pair of lines per loaded database, built from the
// reload mask, the record counts and the answers for each database's fixed
// version address. Pure text work; the window supplies the engine calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

using RecordCountFn = std::function<std::uint64_t(std::uint32_t bit)>;
using LocationFn = std::function<std::u16string(const std::u16string &address)>;

// A database file that lies beside the program but did not load, and why.
struct RefusedFile {
    std::u16string name;
    std::u16string reason;
};

// The text txOut shows after a reload that returned `mask`; `refused` lists
// the files present that the engine would not load.
std::u16string VersionReportText(std::uint32_t mask, const RecordCountFn &recordCount, const LocationFn &getIp,
                                 const std::vector<RefusedFile> &refused = {});

}  // namespace ostrel
