// The engine's own UTF-8 codec.
#pragma once

#include "codec_output.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace sse2 {

inline __m128i set(int value)
{
    return _mm_set1_epi16(static_cast<short>(value));
}

inline __m128i select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// One bit per unit of the sixteen in `low` and `high`: where `mask` holds.
inline unsigned bits(__m128i low, __m128i high)
{
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

inline __m128i masked(__m128i v, int mask, int value)
{
    return _mm_cmpeq_epi16(_mm_and_si128(v, set(mask)), set(value));
}

// The continuation bytes of a unit: its bits 0 to 5, and 6 to 11, behind 10.
inline __m128i lowTrail(__m128i v)
{
    return _mm_or_si128(_mm_and_si128(v, set(0x3F)), set(0x80));
}

inline __m128i highTrail(__m128i v)
{
    return lowTrail(_mm_srli_epi16(v, 6));
}

// Each unit's bytes as a four-byte word, the first two in `firstTwo` and the
// third in `third`, stored where the widths before it end (`ends`, inclusive):
// a word overwrites the unused bytes of the one before, and the last one
// writes up to four bytes from where the seventh ends.
inline void storeWords(char *dst, __m128i firstTwo, __m128i third, __m128i ends)
{
    const __m128i low = _mm_unpacklo_epi16(firstTwo, third), high = _mm_unpackhi_epi16(firstTwo, third);
    auto put = [dst](int at, __m128i words) {
        const int word = _mm_cvtsi128_si32(words);
        std::memcpy(dst + at, &word, 4);
    };
    put(0, low);
    put(_mm_extract_epi16(ends, 0), _mm_shuffle_epi32(low, 1));
    put(_mm_extract_epi16(ends, 1), _mm_shuffle_epi32(low, 2));
    put(_mm_extract_epi16(ends, 2), _mm_shuffle_epi32(low, 3));
    put(_mm_extract_epi16(ends, 3), high);
    put(_mm_extract_epi16(ends, 4), _mm_shuffle_epi32(high, 1));
    put(_mm_extract_epi16(ends, 5), _mm_shuffle_epi32(high, 2));
    put(_mm_extract_epi16(ends, 6), _mm_shuffle_epi32(high, 3));
}

// Eight units that need no surrogate pairs, of which those in `live` count,
// without a branch on their widths; up to 24 bytes are written. Returns the
// bytes of the live units.
inline unsigned encodeEight(__m128i v, __m128i live, char *dst)
{
    const __m128i one = masked(v, 0xFF80, 0), upToTwo = masked(v, 0xF800, 0);
    const __m128i lead = select(
        one, v,
        select(upToTwo, _mm_or_si128(_mm_srli_epi16(v, 6), set(0xC0)), _mm_or_si128(_mm_srli_epi16(v, 12), set(0xE0))));
    const __m128i second = select(upToTwo, lowTrail(v), highTrail(v));
    // Widths 1 to 3 (the masks are -1 where they hold), summed into ends.
    const __m128i width = _mm_and_si128(_mm_add_epi16(_mm_add_epi16(set(3), one), upToTwo), live);
    __m128i ends = _mm_add_epi16(width, _mm_slli_si128(width, 2));
    ends = _mm_add_epi16(ends, _mm_slli_si128(ends, 4));
    ends = _mm_add_epi16(ends, _mm_slli_si128(ends, 8));
    storeWords(dst, _mm_or_si128(lead, _mm_slli_epi16(second, 8)), lowTrail(v), ends);
    return static_cast<unsigned>(_mm_extract_epi16(ends, 7));
}

// Eight units from U+0800 up, none a surrogate, as in most Chinese texts:
// three bytes each; 24 bytes are written.
inline void encodeEightChinese(__m128i v, char *dst)
{
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 12), set(0xE0));
    storeWords(dst, _mm_or_si128(lead, _mm_slli_epi16(highTrail(v), 8)), lowTrail(v),
               _mm_setr_epi16(3, 6, 9, 12, 15, 18, 21, 24));
}

}  // namespace sse2
#endif

// The same for a lookup's text: zero-terminated, in an array of `units`
// units, so that it may be read sixteen units at a time up to the array's
// end. `written` counts the bytes before the terminator, which is not
// written. Bytes written behind the text's end are left there: the
// destination needs room for a whole block past what the text takes. Other
// processors than x86-64 take the general way. Inlined where it is used: as
// a call, with its constants loaded again, it costs a short text's encoding.
[[gnu::always_inline]] inline bool encodeUtf8Terminated(const tw_wchar_t *src, std::size_t units, char *dst,
                                                        std::size_t room, std::size_t &written)
{
#if defined(__SSE2__)
    using namespace sse2;
    constexpr std::size_t kBlock = 16, kBlockRoom = kBlock * 3 + 1;
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    std::size_t o = 0;
    for (std::size_t i = 0; i + kBlock <= units; i += kBlock) {
        if (room - o < kBlockRoom)
            return false;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 8));
        const unsigned zeros = bits(_mm_cmpeq_epi16(v0, _mm_setzero_si128()), _mm_cmpeq_epi16(v1, _mm_setzero_si128()));
        const unsigned live = (zeros & (0 - zeros)) - 1;  // the units before the terminator, or all
        const int length = zeros ? std::countr_zero(zeros) : static_cast<int>(kBlock);
        // A unit's top five bits tell a Chinese text's (U+0800 up, no
        // surrogate) from the others.
        const __m128i top0 = _mm_and_si128(v0, set(0xF800)), top1 = _mm_and_si128(v1, set(0xF800));
        auto belowOrSurrogate = [](__m128i top) {
            return _mm_or_si128(_mm_cmpeq_epi16(top, _mm_setzero_si128()), _mm_cmpeq_epi16(top, set(0xD800)));
        };
        if ((bits(belowOrSurrogate(top0), belowOrSurrogate(top1)) & live) == 0) {
            encodeEightChinese(v0, dst + o);
            if (length > 8)
                encodeEightChinese(v1, dst + o + 24);
            o += 3 * static_cast<std::size_t>(length);
        } else if ((bits(masked(v0, 0xFF80, 0), masked(v1, 0xFF80, 0)) | ~live) == 0xFFFFFFFF) {
            // ASCII, as in " CZ88.NET", most local texts.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + o), _mm_packus_epi16(v0, v1));
            o += static_cast<std::size_t>(length);
        } else {
            if (bits(_mm_cmpeq_epi16(top0, set(0xD800)), _mm_cmpeq_epi16(top1, set(0xD800))) & live)
                return false;
            o += encodeEight(v0, _mm_cmplt_epi16(lanes, set(length)), dst + o);
            if (length > 8)
                o += encodeEight(v1, _mm_cmplt_epi16(lanes, set(length - 8)), dst + o);
        }
        if (zeros) {
            written = o;
            return true;
        }
    }
#else
    (void)src, (void)units, (void)dst, (void)room, (void)written;
#endif
    return false;
}

}  // namespace tarnwell::codec
