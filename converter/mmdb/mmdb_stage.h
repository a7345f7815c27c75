// dbconvert --mmdb: the databases of the current folder, as the engine
// answers from them, written as one MaxMind DB file.
#pragma once

#include "console.h"
#include "file_system.h"

#include <cstdint>
#include <string>

namespace tarnwell {

struct MmdbConversion {
    std::string output;  // empty: Tarnwell.mmdb
    // The metadata's build time, in seconds since 1970; libmaxminddb refuses
    // a file that gives 0.
    uint64_t buildEpoch = 0;
};

// False, after saying why on `err`, when it could not do its work; the
// output then keeps its earlier content.
bool convertFolderToMmdb(FileSystem &fs, Console &console, const MmdbConversion &job);

}  // namespace tarnwell
