// Reading a database file whole, once the platform layer has opened it.
#pragma once

#include "large_pages.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tarnwell {

// What tells one state of a file from the next: its size and the times of its
// last changes, as the platform keeps them.
struct FileStamp {
    uint64_t size = 0, modified = 0, changed = 0;
    bool operator==(const FileStamp &) const = default;
};
using FileStamper = bool (*)(std::FILE *file, FileStamp &stamp);

enum class FileRead {
    kRead,
    kFailed,    // cannot be read whole, or 2 GiB or larger
    kChanging,  // rewritten all the while it was read
};

// The content of the open `file` followed by `padding` zero bytes. A file
// rewritten in place while it is read would give a mix of two editions, so
// the reading is repeated, with growing pauses for the writer to finish,
// until `stamp` reads the same before and after it: a few times at most.
FileRead ReadWholeOpenFile(std::FILE *file, std::size_t padding, FileStamper stamp, ImageBytes &content);

}  // namespace tarnwell
