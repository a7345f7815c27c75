#include "whole_file.h"

#include <climits>
#include <cstdint>

namespace tarnwell {

namespace {

bool readOnce(std::FILE *file, std::size_t padding, ImageBytes &content)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file);
    // Sizes are signed 32-bit in the formats' world: 2 GiB and more is not a database.
    if (size < 0 || size > INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0)
        return false;
    ImageBytes bytes(static_cast<std::size_t>(size) + padding, 0);
    if (std::fread(bytes.data(), 1, size, file) != static_cast<std::size_t>(size))
        return false;
    content = std::move(bytes);
    return true;
}

}  // namespace

bool ReadWholeOpenFile(std::FILE *file, std::size_t padding, FileStamper stamp, ImageBytes &content)
{
    // A writer that needs longer than this many readings is not one to wait for.
    constexpr int kReadings = 4;
    for (int reading = 0; reading < kReadings; ++reading) {
        FileStamp before, after;
        ImageBytes bytes;
        if (!stamp(file, before) || !readOnce(file, padding, bytes) || !stamp(file, after))
            return false;
        if (before == after) {
            content = std::move(bytes);
            return true;
        }
    }
    return false;
}

}  // namespace tarnwell
