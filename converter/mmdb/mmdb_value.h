// One value of a MaxMind DB data section, as the export builds its records
// and metadata: the types those need, nested as maps and arrays.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwell {

struct MmdbValue {
    // A map keeps its keys in the order given: readers look keys up by name,
    // and the order written decides which repeated bytes a pointer can share.
    using Map = std::vector<std::pair<std::string, MmdbValue>>;
    using Array = std::vector<MmdbValue>;
    // Strings are UTF-8.
    std::variant<std::string, uint16_t, uint32_t, uint64_t, bool, double, Map, Array> value;
};

}  // namespace tarnwell
