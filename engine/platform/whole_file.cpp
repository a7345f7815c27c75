#include "whole_file.h"

#include <chrono>
#include <thread>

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

FileRead ReadWholeOpenFile(std::FILE *file, std::size_t padding, FileStamper stamp, ImageBytes &content)
{
    // Copying a database over the old one takes some milliseconds; the
    // pauses, 150 ms in all, let such a writer finish. A reload reads without
    // holding up the lookups, so only the reload waits.
    constexpr int kReadings = 5;
    auto pause = std::chrono::milliseconds(10);
    for (int reading = 0; reading < kReadings; ++reading, pause *= 2) {
        if (reading > 0)
            std::this_thread::sleep_for(pause / 2);
        FileStamp before, after;
        ImageBytes bytes;
        if (!stamp(file, before) || !readOnce(file, padding, bytes) || !stamp(file, after))
            return FileRead::kFailed;
        if (before == after) {
            content = std::move(bytes);
            return FileRead::kRead;
        }
    }
    return FileRead::kChanging;
}

}  // namespace tarnwell
