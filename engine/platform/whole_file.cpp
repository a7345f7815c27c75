#include "whole_file.h"

#include <climits>
#include <cstdint>

namespace tarnwell {

bool ReadWholeOpenFile(std::FILE *file, std::size_t padding, ImageBytes &content)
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

}  // namespace tarnwell
