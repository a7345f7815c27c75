// One value of a MaxMind DB data section, as the export builds its records
// and metadata: the types those need, nested as maps and arrays.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tarnwell {

struct MmdbMember;

struct MmdbValue {
    // A map keeps its keys in the order given: readers look keys up by name,
    // and the order written decides which repeated bytes a pointer can share.
    // Its members are a struct of their own rather than a std::pair, whose
    // instantiation would ask for this type while it is still incomplete.
    using Map = std::vector<MmdbMember>;
    using Array = std::vector<MmdbValue>;
    // Strings are UTF-8.
    std::variant<std::string, uint16_t, uint32_t, uint64_t, bool, double, Map, Array> value;
};

// One key of a map and its value.
struct MmdbMember {
    std::string first;
    MmdbValue second;
};

}  // namespace tarnwell
