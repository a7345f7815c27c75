/*
 * Holds the UTF-8 rules for one character in each direction and hands them as template arguments
 * to the shared conversion and cutting templates. Decoding and cutting use the same decoder, so
 * both see the same character boundaries.
 */
#include "utf8_codec.h"

namespace tarnwell::codec {
namespace {

// Needs n of at least 1, since the lead byte is read unchecked.
Decoded decodeUtf8(const unsigned char *p, std::size_t n)
{
    unsigned char lead = p[0];
    if (lead < 0x80)
        return {lead, 1, false};
    std::size_t trailCount;
    char32_t cp;
    // The second byte's range excludes overlong forms, surrogates and
    // code points past U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (inRange(lead, 0xC2, 0xDF)) {
        trailCount = 1;
        cp = lead & 0x1F;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        trailCount = 2;
        cp = lead & 0x0F;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        trailCount = 3;
        cp = lead & 0x07;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Stray trail bytes, C0, C1 and F5 to FF can't lead; one byte is consumed.
        return {kReplacement, 1, false};
    }
    for (std::size_t i = 1; i <= trailCount; ++i) {
        // Tested before p[i] is read; the true flag marks input that ended inside a sequence.
        if (i == n)
            return {kReplacement, i, true};
        // The offending byte is left out of the length: E2 82 41 gives a replacement of length 2,
        // without the 41.
        if (!inRange(p[i], lo, hi))
            return {kReplacement, i, false};
        cp = cp << 6 | (p[i] & 0x3F);
        // The narrowed range holds for the second byte only.
        lo = 0x80;
        hi = 0xBF;
    }
    return {cp, trailCount + 1, false};
}

// Bytes written to out, 1 to 4.
std::size_t encodeUtf8(char32_t cp, char *out)
{
    auto byte = [](char32_t v) { return static_cast<char>(v); };
    if (cp < 0x80) {
        out[0] = byte(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = byte(0xC0 | cp >> 6);
        out[1] = byte(0x80 | (cp & 0x3F));
        return 2;
    }
    // For example, U+20AC becomes E2 82 AC.
    if (cp < 0x10000) {
        out[0] = byte(0xE0 | cp >> 12);
        out[1] = byte(0x80 | (cp >> 6 & 0x3F));
        out[2] = byte(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | cp >> 18);
    out[1] = byte(0x80 | (cp >> 12 & 0x3F));
    out[2] = byte(0x80 | (cp >> 6 & 0x3F));
    out[3] = byte(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

void decodeUtf8Text(const unsigned char *src, std::size_t n, WideOutput &out)
{
    decodeAll<decodeUtf8>(src, n, out);
}

void encodeUtf8Text(const tw_wchar_t *src, std::size_t n, NarrowOutput &out)
{
    encodeAll<encodeUtf8>(src, n, out);
}

std::size_t utf8WholeCharPrefix(const unsigned char *src, std::size_t maxLen)
{
    return wholeCharPrefixOf<decodeUtf8>(src, maxLen);
}

}  // namespace tarnwell::codec
