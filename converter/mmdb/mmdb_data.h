// The data section of a MaxMind DB file: values encoded as the format's
// control bytes and payloads, each identical value written once.
#pragma once

#include "mmdb_value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwell {

// The value encoded whole, with no pointer: the metadata's form (a reader
// decodes it apart from the data section, which its pointers would name), and
// the key under which the data section recognises a value it holds already.
void EncodeMmdbValue(const MmdbValue &value, std::string &out);

// A pointer to the data section's offset `offset`, in the shortest of the
// format's four sizes.
void EncodeMmdbPointer(uint32_t offset, std::string &out);

class MmdbDataSection {
public:
    // Where `value` lies in the section: a value met before is not written
    // again. Inside a new value, every string, map and array met before
    // becomes a pointer to it where the pointer is the shorter.
    uint32_t add(const MmdbValue &value);

    std::string_view bytes() const { return bytes_; }

private:
    void write(const MmdbValue &value);
    // True, with the pointer written, when the value of plain encoding
    // `plain` lies in the section already and a pointer to it is shorter.
    bool pointTo(const std::string &plain);

    std::string bytes_;
    std::unordered_map<std::string, uint32_t> offsets_;  // plain encoding to where it was written
};

}  // namespace tarnwell
