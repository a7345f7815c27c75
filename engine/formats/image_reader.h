// The one way to read a loaded database image. Every field and every text of a
// file comes out through these helpers, which answer "does not fit" instead of
// reading past the image, whatever the file claims.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace tarnwell {

using Image = std::span<const uint8_t>;

// An unsigned little-endian number of `width` bytes (1 to 8) at `offset`.
inline bool readLe(Image image, uint64_t offset, unsigned width, uint64_t &out)
{
    // Compare against size - width rather than offset + width: a corrupt
    // offset near 2^64 would wrap the sum and pass the test.
    if (width == 0 || width > 8 || width > image.size() || offset > image.size() - width)
        return false;
    uint64_t value = 0;
    if (image.size() >= 8 && offset <= image.size() - 8 && std::endian::native == std::endian::little) {
        // One word, masked to the width: the common case, and the way the
        // format itself reads its offsets.
        std::memcpy(&value, image.data() + offset, 8);
        out = width == 8 ? value : value & ((uint64_t{1} << (8 * width)) - 1);
        return true;
    }
    for (unsigned i = width; i-- > 0;)
        value = (value << 8) | image[offset + i];
    out = value;
    return true;
}

template <class T>
inline bool readLe(Image image, uint64_t offset, T &out)
{
    static_assert(sizeof(T) <= 8);
    uint64_t value;
    if (!readLe(image, offset, sizeof(T), value))
        return false;
    out = static_cast<T>(value);
    return true;
}

// The zero-terminated text at `offset`. A text that runs to the end of the
// image ends there, as if the image were followed by a zero byte.
inline bool readText(Image image, uint64_t offset, std::string_view &out)
{
    if (offset >= image.size())
        return false;
    const auto *begin = reinterpret_cast<const char *>(image.data() + offset);
    const std::size_t room = image.size() - offset;
    const void *nul = std::memchr(begin, 0, room);
    out = std::string_view(begin, nul ? static_cast<const char *>(nul) - begin : room);
    return true;
}

}  // namespace tarnwell
