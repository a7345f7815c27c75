// Writes engine/formats/gb18030_table.cpp from the system's iconv, and checks the
// written tables against iconv in both directions before writing anything.
// Run by hand when the table is to be regenerated, never by the build:
//
//   g++ -std=c++20 -O2 -Wall -Wextra engine/tools/gen_gb18030_table.cpp -o /tmp/gen_gb18030_table
//   /tmp/gen_gb18030_table engine/formats/gb18030_table.cpp
//
// The tables follow whatever mapping the host's iconv implements; the file
// records the C library it came from.

#include <gnu/libc-version.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kLeadCount = 126;                   // lead bytes 0x81-0xFE
constexpr int kTrailCount = 190;                  // trail bytes 0x40-0x7E, 0x80-0xFE
constexpr uint32_t kBmpFourByteCount = 39420;     // 0x81308130-0x8431A439
constexpr uint32_t kSupplementaryFirst = 189000;  // linear index of 0x90308130

using Bytes = std::string;

class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            std::cerr << "iconv cannot convert " << from << " to " << to << "\n";
            std::exit(1);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // The whole of `in` converted, or nothing when iconv refuses any of it.
    std::optional<Bytes> operator()(const Bytes &in)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char outBuf[32];
        char *inPtr = const_cast<char *>(in.data());
        size_t inLeft = in.size();
        char *outPtr = outBuf;
        size_t outLeft = sizeof outBuf;
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return std::nullopt;
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return std::nullopt;
        return Bytes(outBuf, outPtr);
    }

private:
    iconv_t cd_;
};

Bytes utf32(uint32_t cp)
{
    return {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF), static_cast<char>((cp >> 16) & 0xFF),
            static_cast<char>(cp >> 24)};
}

// The single code point that `gb` decodes to, if any.
std::optional<uint32_t> decode(Converter &toUtf32, const Bytes &gb)
{
    auto out = toUtf32(gb);
    if (!out || out->size() != 4)
        return std::nullopt;
    auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>((*out)[i])); };
    return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}

Bytes twoByteCode(int index)
{
    int trail = index % kTrailCount;
    return {static_cast<char>(0x81 + index / kTrailCount),
            static_cast<char>(trail < 0x3F ? 0x40 + trail : 0x41 + trail)};
}

Bytes fourByteCode(uint32_t linear)
{
    Bytes code(4, '\0');
    code[3] = static_cast<char>(0x30 + linear % 10);
    linear /= 10;
    code[2] = static_cast<char>(0x81 + linear % 126);
    linear /= 126;
    code[1] = static_cast<char>(0x30 + linear % 10);
    code[0] = static_cast<char>(0x81 + linear / 10);
    return code;
}

struct Range {
    uint32_t firstIndex;
    uint32_t firstCodePoint;
    uint32_t count;
};

[[noreturn]] void fail(const std::string &why)
{
    std::cerr << "gen_gb18030_table: " << why << "\n";
    std::exit(1);
}

std::string hex(uint32_t v, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", width, v);
    return buf;
}

void writeArray(std::ostream &out, const std::vector<uint32_t> &values, int width, size_t perLine)
{
    for (size_t i = 0; i < values.size(); ++i) {
        out << (i % perLine == 0 ? "    " : " ") << hex(values[i], width) << ',';
        if (i % perLine == perLine - 1 || i + 1 == values.size())
            out << '\n';
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        fail("usage: gen_gb18030_table OUTPUT.cpp");

    Converter toUtf32("UTF-32LE", "GB18030");
    Converter toGb("GB18030", "UTF-32LE");

    // Decoding direction: every two-byte code and every four-byte code of the BMP.
    std::vector<uint32_t> twoByte(kLeadCount * kTrailCount, 0);
    // Where each BMP code point was decoded from: 0 none, else the code's bytes
    // packed big-endian (so two-byte codes stay below 0x10000).
    std::vector<uint32_t> codeOf(0x10000, 0);
    auto claim = [&](uint32_t cp, const Bytes &code) {
        if (cp > 0xFFFF)
            fail("a BMP code decodes outside the BMP: " + hex(cp, 4));
        if (cp < 0x80)
            fail("a multi-byte code decodes to ASCII " + hex(cp, 2));
        if (codeOf[cp] != 0)
            fail("two codes decode to " + hex(cp, 4));
        uint32_t packed = 0;
        for (unsigned char c : code)
            packed = packed << 8 | c;
        codeOf[cp] = packed;
    };
    // A few two-byte codes stand for characters beyond the BMP; iconv encodes
    // those characters as the two-byte code, not as their linear four-byte one.
    std::vector<std::pair<uint32_t, uint32_t>> twoByteSupplementary;  // position, code point
    int unassignedTwoByte = 0;
    for (int i = 0; i < kLeadCount * kTrailCount; ++i) {
        auto cp = decode(toUtf32, twoByteCode(i));
        if (!cp)
            ++unassignedTwoByte;
        else if (*cp > 0xFFFF)
            twoByteSupplementary.emplace_back(i, *cp);
        else {
            claim(*cp, twoByteCode(i));
            twoByte[i] = *cp;
        }
    }
    for (size_t i = 1; i < twoByteSupplementary.size(); ++i)
        if (twoByteSupplementary[i].second <= twoByteSupplementary[i - 1].second)
            fail("two-byte codes beyond the BMP are not in code point order");
    std::vector<Range> ranges;
    for (uint32_t linear = 0; linear < kBmpFourByteCount; ++linear) {
        auto cp = decode(toUtf32, fourByteCode(linear));
        if (!cp)
            continue;
        claim(*cp, fourByteCode(linear));
        if (!ranges.empty()) {
            Range &last = ranges.back();
            if (last.firstIndex + last.count == linear && last.firstCodePoint + last.count == *cp) {
                ++last.count;
                continue;
            }
        }
        ranges.push_back({linear, *cp, 1});
    }
    // The encoder searches the runs by code point, which is not quite their order.
    std::vector<uint32_t> rangeOrder(ranges.size());
    for (size_t i = 0; i < ranges.size(); ++i)
        rangeOrder[i] = static_cast<uint32_t>(i);
    std::sort(rangeOrder.begin(), rangeOrder.end(),
              [&](uint32_t a, uint32_t b) { return ranges[a].firstCodePoint < ranges[b].firstCodePoint; });

    // Supplementary planes: one linear run from 0x90308130, nothing past it.
    // The characters that also have a two-byte code decode from both and
    // encode to the two-byte one.
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
        Bytes code = fourByteCode(kSupplementaryFirst + cp - 0x10000);
        auto twoByteCp = std::find_if(twoByteSupplementary.begin(), twoByteSupplementary.end(),
                                      [&](const auto &entry) { return entry.second == cp; });
        Bytes encoded = twoByteCp == twoByteSupplementary.end() ? code : twoByteCode(twoByteCp->first);
        if (decode(toUtf32, code) != cp || toGb(utf32(cp)) != encoded)
            fail("supplementary code point " + hex(cp, 6) + " is not linear");
    }
    if (decode(toUtf32, fourByteCode(kSupplementaryFirst + 0x100000)))
        fail("iconv decodes four-byte codes past U+10FFFF");

    // Encoding direction: the inverse of the decoding tables must be what iconv
    // itself encodes, for every BMP code point; ASCII maps to itself.
    int unencodable = 0;
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        auto code = toGb(utf32(cp));
        if (cp < 0x80) {
            if (code != Bytes(1, static_cast<char>(cp)) || decode(toUtf32, *code) != cp)
                fail("ASCII is not identity at " + hex(cp, 2));
            continue;
        }
        uint32_t packed = 0;
        if (code)
            for (unsigned char c : *code)
                packed = packed << 8 | c;
        if (packed != codeOf[cp])
            fail("iconv encodes " + hex(cp, 4) + " differently from how it decodes");
        unencodable += code ? 0 : 1;
    }

    // Two-byte positions ordered by their code point, for the encoder's binary search.
    std::vector<uint32_t> order;
    for (int i = 0; i < kLeadCount * kTrailCount; ++i)
        if (twoByte[i] != 0)
            order.push_back(static_cast<uint32_t>(i));
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return twoByte[a] < twoByte[b]; });

    std::ostringstream out;
    out << "// Generated by engine/tools/gen_gb18030_table.cpp from the iconv of glibc " << gnu_get_libc_version()
        << "; do not edit.\n"
        << "// Two-byte codes: " << order.size() << " assigned, " << unassignedTwoByte << " unassigned, "
        << twoByteSupplementary.size() << " beyond the BMP; four-byte BMP codes: " << ranges.size()
        << " runs; BMP code points "
        << "without a code: " << unencodable << ".\n"
        << "#include \"gb18030_table.h\"\n\n"
        << "namespace tarnwell::gb18030 {\n\nnamespace {\n\n"
        << "const uint16_t kTwoByte[kLeadCount * kTrailCount] = {\n";
    writeArray(out, twoByte, 4, 12);
    out << "};\n\nconst uint16_t kTwoByteByCodePoint[] = {\n";
    writeArray(out, order, 4, 12);
    out << "};\n\nconst TwoByteSupplementary kTwoByteSupplementary[] = {\n";
    for (const auto &[position, cp] : twoByteSupplementary)
        out << "    {" << hex(position, 4) << ", " << hex(cp, 5) << "},\n";
    out << "};\n\nconst FourByteRange kFourByteRanges[] = {\n";
    for (const Range &r : ranges)
        out << "    {" << hex(r.firstIndex, 4) << ", " << hex(r.firstCodePoint, 4) << ", " << hex(r.count, 4) << "},\n";
    out << "};\n\nconst uint16_t kFourByteRangesByCodePoint[] = {\n";
    writeArray(out, rangeOrder, 2, 12);
    out << "};\n\n}  // namespace\n\n"
        << "constinit const std::span<const uint16_t, kLeadCount * kTrailCount> twoByteTable{kTwoByte};\n"
        << "constinit const std::span<const uint16_t> twoByteByCodePoint{kTwoByteByCodePoint};\n"
        << "constinit const std::span<const uint16_t> fourByteRangesByCodePoint{kFourByteRangesByCodePoint};\n"
        << "constinit const std::span<const TwoByteSupplementary> twoByteSupplementary{kTwoByteSupplementary};\n"
        << "constinit const std::span<const FourByteRange> fourByteRanges{kFourByteRanges};\n\n"
        << "}  // namespace tarnwell::gb18030\n";

    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    if (!file.flush())
        fail(std::string("cannot write ") + argv[1]);
    std::cout << "wrote " << argv[1] << ": " << order.size() << " two-byte codes, " << ranges.size()
              << " four-byte runs, " << unencodable << " unencodable BMP code points\n";
    return 0;
}
