/*
 * Decodes and encodes GB18030 one character at a time and hands these two functions to the shared
 * whole-text templates. Two-byte codes become a position in a table, four-byte codes a linear
 * number that is looked up in ranges or, beyond the BMP, shifted by a constant. Encoding searches
 * the same tables through indexes ordered by code point, so the tables and their indexes must
 * change together.
 */
#include "gb18030_codec.h"

#include <algorithm>
#include <cstdint>

namespace tarnwell::codec {

namespace gb = gb18030;

namespace {

// Linear numbers of the four-byte codes (see gb18030_table.h).
constexpr std::uint32_t kBmpFourByteCount = 39420;       // 0x81308130-0x8431A439
// 0x90 lies 15 above the lowest first byte 0x81, and each first byte spans 10 * 126 * 10 = 12600
// codes: 15 * 12600 = 189000.
constexpr std::uint32_t kSupplementaryFirst = 189000;    // 0x90308130 = U+10000
constexpr std::uint32_t kSupplementaryCount = 0x100000;  // to 0xE3329A35 = U+10FFFF

char32_t gbTwoByteCodePoint(unsigned position)
{
    const char32_t cp = gb::twoByteTable[position];
    return cp ? cp : kReplacement;
}

char32_t gbFourByteCodePoint(std::uint32_t linear)
{
    if (linear >= kSupplementaryFirst && linear - kSupplementaryFirst < kSupplementaryCount)
        return 0x10000 + (linear - kSupplementaryFirst);
    if (linear >= kBmpFourByteCount)
        return kReplacement;
    // Finds the first range that starts beyond `linear`; the one before it is the only candidate,
    // which holds only while the ranges stay sorted by firstIndex. A number in a gap between
    // ranges fails the count test below.
    auto next = std::ranges::upper_bound(gb::fourByteRanges, linear, {}, &gb::FourByteRange::firstIndex);
    if (next == gb::fourByteRanges.begin())
        return kReplacement;
    const gb::FourByteRange &range = *(next - 1);
    if (linear - range.firstIndex >= range.count)
        return kReplacement;
    return range.firstCodePoint + (linear - range.firstIndex);
}

// Needs n of at least 1. The last member of the result is true only where the input ends inside a
// character that could still become valid. For a broken sequence the length stops before the
// offending byte, so 0x81 0x30 0x41 gives one U+FFFD for two bytes and then 'A'.
Decoded decodeGb18030(const unsigned char *p, std::size_t n)
{
    unsigned char b1 = p[0];
    if (b1 < 0x80)
        return {b1, 1, false};
    if (!inRange(b1, 0x81, 0xFE))
        return {kReplacement, 1, false};
    if (n == 1)
        return {kReplacement, 1, true};
    unsigned char b2 = p[1];
    if (inRange(b2, 0x40, 0x7E) || inRange(b2, 0x80, 0xFE)) {
        // 0x7F is no trail byte, so trails above it move down by one: 0x7E gives 62 and 0x80 gives
        // 63.
        unsigned position = (b1 - 0x81) * gb::kTrailCount + b2 - (b2 < 0x80 ? 0x40 : 0x41);
        return {gbTwoByteCodePoint(position), 2, false};
    }
    if (!inRange(b2, 0x30, 0x39))
        return {kReplacement, 1, false};
    if (n == 2)
        return {kReplacement, 2, true};
    if (!inRange(p[2], 0x81, 0xFE))
        return {kReplacement, 2, false};
    if (n == 3)
        return {kReplacement, 3, true};
    if (!inRange(p[3], 0x30, 0x39))
        return {kReplacement, 3, false};
    // A mixed-radix number whose digits count 10, 126 and 10 below the first byte: 0x84 0x31 0xA4
    // 0x39 gives ((3 * 10 + 1) * 126 + 35) * 10 + 9 = 39419, the last BMP number.
    std::uint32_t linear = (((b1 - 0x81) * 10u + (b2 - 0x30)) * 126u + (p[2] - 0x81)) * 10u + (p[3] - 0x30);
    return {gbFourByteCodePoint(linear), 4, false};
}

// Undoes the sum in decodeGb18030, lowest digit first: 189000 gives the digits 0, 0, 0 and 15, so
// 0x90 0x81 with 0x30 between and after them.
std::size_t gbFourByteCode(std::uint32_t linear, char *out)
{
    out[3] = static_cast<char>(0x30 + linear % 10);
    linear /= 10;
    out[2] = static_cast<char>(0x81 + linear % 126);
    linear /= 126;
    out[1] = static_cast<char>(0x30 + linear % 10);
    out[0] = static_cast<char>(0x81 + linear / 10);
    return 4;
}

std::size_t gbTwoByteCode(unsigned position, char *out)
{
    unsigned trail = position % gb::kTrailCount;
    out[0] = static_cast<char>(0x81 + position / gb::kTrailCount);
    out[1] = static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail);
    return 2;
}

// Bytes written to out, 1 to 4, or 0 when GB18030 has no code for cp.
std::size_t encodeGb18030(char32_t cp, char *out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp >= 0x10000)
        return gbFourByteCode(kSupplementaryFirst + (cp - 0x10000), out);
    // The index holds table positions in the order of their code points, so the search compares
    // through the table. It stops at the first entry not below cp, which still has to be tested
    // for equality.
    auto twoByte = std::ranges::lower_bound(gb::twoByteByCodePoint, cp, {},
                                            [](std::uint16_t position) { return gb::twoByteTable[position]; });
    if (twoByte != gb::twoByteByCodePoint.end() && gb::twoByteTable[*twoByte] == cp)
        return gbTwoByteCode(*twoByte, out);
    auto firstCodePoint = [](std::uint16_t range) { return gb::fourByteRanges[range].firstCodePoint; };
    auto next = std::ranges::upper_bound(gb::fourByteRangesByCodePoint, cp, {}, firstCodePoint);
    if (next == gb::fourByteRangesByCodePoint.begin())
        return 0;
    const gb::FourByteRange &range = gb::fourByteRanges[*(next - 1)];
    if (cp - range.firstCodePoint >= range.count)
        return 0;
    return gbFourByteCode(range.firstIndex + (cp - range.firstCodePoint), out);
}

}  // namespace

void decodeGb18030Text(const unsigned char *src, std::size_t n, WideOutput &out)
{
    decodeAll<decodeGb18030>(src, n, out);
}

void encodeGb18030Text(const tw_wchar_t *src, std::size_t n, NarrowOutput &out)
{
    encodeAll<encodeGb18030>(src, n, out);
}

std::size_t gb18030WholeCharPrefix(const unsigned char *src, std::size_t maxLen)
{
    return wholeCharPrefixOf<decodeGb18030>(src, maxLen);
}

}  // namespace tarnwell::codec
