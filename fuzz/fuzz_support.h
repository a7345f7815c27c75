// What every fuzz target shares: a result record and the addresses to look up.
#pragma once

#include "tarnwell.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzing {

struct Result {
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY] = {};
    AddressRecordW record{country, local};
};

// Room in a store of kept answers for a few short ones only: the rest are
// converted each time.
constexpr uint64_t kTightStore = 40;

// Runs `withTables` and `without` (each lookup(record) -> found) on fresh
// records; a lookup through an image's tables must answer exactly as the
// plain search and conversion do.
template <class WithTables, class Without>
void expectSameAnswers(WithTables withTables, Without without)
{
    Result fast, plain;
    const bool foundFast = withTables(&fast.record);
    const bool foundPlain = without(&plain.record);
    if (foundFast != foundPlain || std::basic_string<tw_wchar_t>(fast.country) != plain.country ||
        std::basic_string<tw_wchar_t>(fast.local) != plain.local)
        std::abort();
}

// Fixed addresses at the edges, and one the input chooses through its last
// eight bytes.
inline std::vector<uint64_t> addresses(const uint8_t *data, std::size_t size)
{
    std::vector<uint64_t> out = {0, 1, 0x01020304, 0x7FFFFFFF, 0xFFFFFFFF, 0x20010DB800000000, ~uint64_t{0}};
    uint64_t chosen = 0;
    std::memcpy(&chosen, data + (size > 8 ? size - 8 : 0), size < 8 ? size : 8);
    out.push_back(chosen);
    out.push_back(chosen >> 32);
    return out;
}

}  // namespace fuzzing
