// The engine's own GB18030 codec, over the tables of gb18030_table.h.
#pragma once

#include "codec_output.h"
#include "gb18030_table.h"

namespace tarnwell::codec {

// Whole texts: decodeAll, encodeAll and wholeCharPrefixOf (codec_output.h)
// over GB18030.
void decodeGb18030Text(const unsigned char *src, std::size_t n, WideOutput &out);
void encodeGb18030Text(const tw_wchar_t *src, std::size_t n, NarrowOutput &out);
std::size_t gb18030WholeCharPrefix(const unsigned char *src, std::size_t maxLen);

// The quick pass of the common text, as decodeUtf8Simple (utf8_codec.h).
inline bool decodeGb18030Simple(const unsigned char *p, std::size_t n, tw_wchar_t *dst, std::size_t room,
                                std::size_t &written)
{
    if (n > room)
        return false;
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned b1 = p[i];
        if (b1 < 0x80) {
            dst[o++] = static_cast<tw_wchar_t>(b1);
            i += 1;
            continue;
        }
        if (b1 < 0x81 || b1 > 0xFE || i + 1 >= n)
            return false;
        const unsigned b2 = p[i + 1];
        if (!(inRange(b2, 0x40, 0x7E) || inRange(b2, 0x80, 0xFE)))
            return false;
        // Zero marks a code without a BMP character of its own.
        const char32_t cp = gb18030::twoByteTable[(b1 - 0x81) * gb18030::kTrailCount + b2 - (b2 < 0x80 ? 0x40 : 0x41)];
        if (cp == 0)
            return false;
        dst[o++] = static_cast<tw_wchar_t>(cp);
        i += 2;
    }
    written = o;
    return true;
}

}  // namespace tarnwell::codec
