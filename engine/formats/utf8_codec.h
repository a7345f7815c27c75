// The engine's own UTF-8 codec.
#pragma once

#include "codec_output.h"

#include <cstdint>
#include <cstring>

namespace tarnwell::codec {

// Whole texts: decodeAll, encodeAll and wholeCharPrefixOf (codec_output.h)
// over UTF-8.
void decodeUtf8Text(const unsigned char *src, std::size_t n, WideOutput &out);
void encodeUtf8Text(const tw_wchar_t *src, std::size_t n, NarrowOutput &out);
std::size_t utf8WholeCharPrefix(const unsigned char *src, std::size_t maxLen);

// The common case of a lookup, whole valid characters into a buffer with room
// for them, in one tight pass without the general bookkeeping. Each returns
// false as soon as the text needs more (a four-byte or invalid sequence, too
// little room), and the caller then converts it the general way from the start.
// They live here, inline, because they run on every lookup's texts.

inline bool trail(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

inline bool decodeUtf8Simple(const unsigned char *p, std::size_t n, tw_wchar_t *dst, std::size_t room,
                             std::size_t &written)
{
    if (n > room)  // every byte gives at most one unit here
        return false;
    const unsigned char *const end = p + n;
    tw_wchar_t *o = dst;
    while (p != end) {
        // Eight ASCII bytes at once: the Latin texts, " CZ88.NET" and the like.
        uint64_t eight;
        if (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080u) == 0)) {
            for (int k = 0; k < 8; ++k)
                o[k] = p[k];
            o += 8;
            p += 8;
            continue;
        }
        const unsigned c = *p;
        if (c < 0x80) {
            *o++ = static_cast<tw_wchar_t>(c);
            p += 1;
        } else if (c - 0xE0 < 0x10 && end - p >= 3) {  // three bytes: the Chinese texts
            const unsigned b1 = p[1], b2 = p[2];
            const unsigned cp = (c & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
            // Both trail bytes, no overlong form, no surrogate.
            if (((b1 ^ 0x80) | (b2 ^ 0x80)) >= 0x40 || cp < 0x800 || cp - 0xD800 < 0x800)
                return false;
            *o++ = static_cast<tw_wchar_t>(cp);
            p += 3;
        } else if (c - 0xC2 < 0x1E && end - p >= 2 && trail(p[1])) {
            *o++ = static_cast<tw_wchar_t>((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else {
            return false;
        }
    }
    written = static_cast<std::size_t>(o - dst);
    return true;
}

inline bool encodeUtf8Simple(const tw_wchar_t *src, std::size_t n, char *dst, std::size_t room, std::size_t &written)
{
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned u = static_cast<char16_t>(src[i]);
        if (room - o < 3 || (u >= 0xD800 && u <= 0xDFFF))
            return false;
        if (u < 0x80) {
            dst[o++] = static_cast<char>(u);
        } else if (u < 0x800) {
            dst[o++] = static_cast<char>(0xC0 | u >> 6);
            dst[o++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            dst[o++] = static_cast<char>(0xE0 | u >> 12);
            dst[o++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
            dst[o++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    written = o;
    return true;
}

// The same for a zero-terminated text, measured as it is encoded: `written`
// counts the bytes before the terminator, which is not written. Texts mix
// Latin and Chinese characters unpredictably, so each character is written
// as three bytes without a branch on its width, and the next one begins where
// its width says; bytes written behind the text's end are left there.
inline bool encodeUtf8SimpleTerminated(const tw_wchar_t *src, char *dst, std::size_t room, std::size_t &written)
{
    std::size_t o = 0;
    for (;; ++src) {
        const unsigned u = static_cast<char16_t>(*src);
        if (u == 0)
            break;
        if (room - o < 3 || u - 0xD800 < 0x800)
            return false;
        const unsigned two = u >= 0x80, three = u >= 0x800;
        dst[o] = static_cast<char>(three ? 0xE0 | u >> 12 : two ? 0xC0 | u >> 6 : u);
        dst[o + 1] = static_cast<char>(0x80 | ((three ? u >> 6 : u) & 0x3F));
        dst[o + 2] = static_cast<char>(0x80 | (u & 0x3F));
        o += 1 + two + three;
    }
    written = o;
    return true;
}

}  // namespace tarnwell::codec
