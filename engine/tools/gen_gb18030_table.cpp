// Writes engine/formats/gb18030_table.cpp from the system's iconv, and checks the
// written tables against iconv in both directions before writing anything.
// Run by hand when the table is to be regenerated, never by the build:
//
//   g++ -std=c++20 -O2 -Wall -Wextra engine/tools/gen_gb18030_table.cpp -o /tmp/gen_gb18030_table
//   /tmp/gen_gb18030_table engine/formats/gb18030_table.cpp
//
// The tables follow the host's iconv except where code page 54936 assigns a
// code differently (kCodePageAssignments below); the file records the C
// library it came from, and the generator stops when that library no longer
// differs exactly there.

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

// Where code page 54936 and glibc part. For these 24 two-byte codes glibc
// gives the characters that later editions of the standard placed there
// (vertical punctuation, CJK ideographs, six of them beyond the BMP), while
// 54936 keeps the private-use code points it has always read them as. The
// standard characters of the first 18 then take their linear four-byte codes,
// which glibc leaves unassigned (kCodePageFourByte), and the six beyond the
// BMP take theirs, which glibc decodes too but never encodes.
struct CodePageAssignment {
    uint16_t code;      // the two bytes, lead first
    uint32_t glibc;     // what iconv decodes them to
    uint16_t codePage;  // what 54936 decodes them to
};
const CodePageAssignment kCodePageAssignments[] = {
    {0xA6D9, 0xFE10, 0xE78D},  {0xA6DA, 0xFE12, 0xE78E},  {0xA6DB, 0xFE11, 0xE78F},  {0xA6DC, 0xFE13, 0xE790},
    {0xA6DD, 0xFE14, 0xE791},  {0xA6DE, 0xFE15, 0xE792},  {0xA6DF, 0xFE16, 0xE793},  {0xA6EC, 0xFE17, 0xE794},
    {0xA6ED, 0xFE18, 0xE795},  {0xA6F3, 0xFE19, 0xE796},  {0xFE59, 0x9FB4, 0xE81E},  {0xFE61, 0x9FB5, 0xE826},
    {0xFE66, 0x9FB6, 0xE82B},  {0xFE67, 0x9FB7, 0xE82C},  {0xFE6D, 0x9FB8, 0xE832},  {0xFE7E, 0x9FB9, 0xE843},
    {0xFE90, 0x9FBA, 0xE854},  {0xFEA0, 0x9FBB, 0xE864},  {0xFE51, 0x20087, 0xE816}, {0xFE52, 0x20089, 0xE817},
    {0xFE53, 0x200CC, 0xE818}, {0xFE6C, 0x215D7, 0xE831}, {0xFE76, 0x2298F, 0xE83B}, {0xFE91, 0x241FE, 0xE855},
};
// The four-byte runs that 54936 assigns and glibc does not: 0x82359037 and
// 0x84318236 on, each continuing the linear run of its neighbours.
const Range kCodePageFourByte[] = {{19057, 0x9FB4, 8}, {39076, 0xFE10, 10}};

std::optional<uint16_t> codePageTwoByte(const Bytes &code)
{
    const uint16_t packed =
        static_cast<uint16_t>(static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
    for (const CodePageAssignment &a : kCodePageAssignments)
        if (a.code == packed)
            return a.codePage;
    return std::nullopt;
}

std::optional<uint32_t> codePageFourByte(uint32_t linear)
{
    for (const Range &r : kCodePageFourByte)
        if (linear >= r.firstIndex && linear < r.firstIndex + r.count)
            return r.firstCodePoint + (linear - r.firstIndex);
    return std::nullopt;
}

// A code point whose code 54936 assigns otherwise than iconv.
bool reassigned(uint32_t cp)
{
    return std::ranges::any_of(kCodePageAssignments,
                               [&](const CodePageAssignment &a) { return a.glibc == cp || a.codePage == cp; });
}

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
    int unassignedTwoByte = 0;
    for (const CodePageAssignment &a : kCodePageAssignments)
        if (decode(toUtf32, Bytes{static_cast<char>(a.code >> 8), static_cast<char>(a.code & 0xFF)}) != a.glibc)
            fail("iconv no longer decodes " + hex(a.code, 4) + " to " + hex(a.glibc, 4));
    for (int i = 0; i < kLeadCount * kTrailCount; ++i) {
        auto cp = decode(toUtf32, twoByteCode(i));
        if (auto own = codePageTwoByte(twoByteCode(i)))
            cp = *own;
        if (!cp) {
            ++unassignedTwoByte;
            continue;
        }
        if (*cp > 0xFFFF)
            fail("two-byte code " + hex(static_cast<uint32_t>(i), 4) + " decodes beyond the BMP");
        claim(*cp, twoByteCode(i));
        twoByte[i] = *cp;
    }
    std::vector<Range> ranges;
    for (uint32_t linear = 0; linear < kBmpFourByteCount; ++linear) {
        auto cp = decode(toUtf32, fourByteCode(linear));
        if (auto own = codePageFourByte(linear)) {
            if (cp)
                fail("iconv now decodes the four-byte code of " + hex(*own, 4));
            cp = *own;
        }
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
    for (uint32_t cp = 0x10000; cp <= 0x10FFFF; ++cp) {
        Bytes code = fourByteCode(kSupplementaryFirst + cp - 0x10000);
        if (decode(toUtf32, code) != cp || (!reassigned(cp) && toGb(utf32(cp)) != code))
            fail("supplementary code point " + hex(cp, 6) + " is not linear");
    }
    if (decode(toUtf32, fourByteCode(kSupplementaryFirst + 0x100000)))
        fail("iconv decodes four-byte codes past U+10FFFF");

    // Encoding direction: the inverse of the decoding tables must be what iconv
    // itself encodes, for every BMP code point but those 54936 reassigns;
    // ASCII maps to itself.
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
        if (packed != codeOf[cp] && !reassigned(cp))
            fail("iconv encodes " + hex(cp, 4) + " differently from how it decodes");
        unencodable += codeOf[cp] ? 0 : 1;
    }

    // Two-byte positions ordered by their code point, for the encoder's binary search.
    std::vector<uint32_t> order;
    for (int i = 0; i < kLeadCount * kTrailCount; ++i)
        if (twoByte[i] != 0)
            order.push_back(static_cast<uint32_t>(i));
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return twoByte[a] < twoByte[b]; });

    std::ostringstream out;
    out << "// Generated by engine/tools/gen_gb18030_table.cpp from the iconv of glibc " << gnu_get_libc_version()
        << "\n// and code page 54936's own " << std::size(kCodePageAssignments) << " two-byte and "
        << kCodePageFourByte[0].count + kCodePageFourByte[1].count << " four-byte assignments; do not edit.\n"
        << "// Two-byte codes: " << order.size() << " assigned, " << unassignedTwoByte
        << " unassigned; four-byte BMP codes: " << ranges.size() << " runs; BMP code points "
        << "without a code: " << unencodable << ".\n"
        << "#include \"gb18030_table.h\"\n\n"
        << "namespace tarnwell::gb18030 {\n\nnamespace {\n\n"
        << "const uint16_t kTwoByte[kLeadCount * kTrailCount] = {\n";
    writeArray(out, twoByte, 4, 12);
    out << "};\n\nconst uint16_t kTwoByteByCodePoint[] = {\n";
    writeArray(out, order, 4, 12);
    out << "};\n\nconst FourByteRange kFourByteRanges[] = {\n";
    for (const Range &r : ranges)
        out << "    {" << hex(r.firstIndex, 4) << ", " << hex(r.firstCodePoint, 4) << ", " << hex(r.count, 4) << "},\n";
    out << "};\n\nconst uint16_t kFourByteRangesByCodePoint[] = {\n";
    writeArray(out, rangeOrder, 2, 12);
    out << "};\n\n}  // namespace\n\n"
        << "constinit const std::span<const uint16_t, kLeadCount * kTrailCount> twoByteTable{kTwoByte};\n"
        << "constinit const std::span<const uint16_t> twoByteByCodePoint{kTwoByteByCodePoint};\n"
        << "constinit const std::span<const uint16_t> fourByteRangesByCodePoint{kFourByteRangesByCodePoint};\n"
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
