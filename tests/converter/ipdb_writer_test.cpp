// The writer on its own: from lines of the range list to the bytes of an IPDB
// file, checked field by field against the layout the engine reads.
#include "ipdb_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarnwell::IpdbWriter;

// With the version text "v" the records begin at offset 42.
constexpr uint32_t kFirstRecord = 42;

// Reads a little-endian unsigned field of width bytes, at most 8 for the result to hold it. The
// access through at() throws when the field runs past the end of the file, so a truncated file
// fails the test instead of yielding a number.
uint64_t le(const std::vector<uint8_t> &file, std::size_t at, unsigned width)
{
    uint64_t value = 0;
    // Goes from the highest byte down, so 2A 00 00 gives 0, 0, then 42. The test comes before the
    // decrement, which lets the unsigned counter reach byte 0 and still stop.
    for (unsigned i = width; i-- > 0;)
        value = (value << 8) | file.at(at + i);
    return value;
}

struct Built {
    std::vector<uint8_t> file;
    std::string warnings;
    // Redirects inside still hold offsets from the start of the file, so 42 in a redirect means
    // position 0 here.
    std::string records;                               // bytes from the first record to the index
    std::vector<std::pair<uint32_t, uint32_t>> index;  // start, record offset
};

// Runs the lines through a writer and splits the finished file into its parts. A refused line or a
// misplaced index is reported without stopping, so the comparisons in the calling test still run.
Built build(const std::vector<std::string> &lines)
{
    std::ostringstream warnings;
    IpdbWriter writer("v", "out-qqwry.txt", warnings);
    uint64_t lineNumber = 2;
    for (const std::string &line : lines)
        EXPECT_TRUE(writer.addLine(line, lineNumber++)) << writer.error();
    // Braced initialisers are evaluated from left to right, so the warnings are copied after
    // finish() and include those it may write.
    Built built{writer.finish(), warnings.str(), {}, {}};
    const std::vector<uint8_t> &f = built.file;
    const uint64_t indexOffset = le(f, 16, 8);
    const uint64_t count = le(f, 8, 8);
    // An index entry takes 7 bytes, 4 for the start address and 3 for the record offset. Without
    // entries the index offset equals the file size.
    EXPECT_EQ(indexOffset + count * 7, f.size()) << "the index runs to the end of the file";
    built.records.assign(f.begin() + kFirstRecord, f.begin() + static_cast<std::ptrdiff_t>(indexOffset));
    for (uint64_t i = 0; i < count; ++i)
        built.index.emplace_back(le(f, indexOffset + 7 * i, 4), le(f, indexOffset + 7 * i + 4, 3));
    return built;
}

TEST(IpdbWriterLayout, HeaderOnlyInputGivesHeaderVersionAndEmptyIndex)
{
    const Built built = build({});
    const std::vector<uint8_t> &f = built.file;
    // Stops the test on a wrong size, because the unchecked accesses up to f[41] below need all 42
    // bytes.
    ASSERT_EQ(f.size(), 42u);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "IPDB");
    EXPECT_EQ(le(f, 4, 2), 2u);    // version
    EXPECT_EQ(f[6], 3);            // offsetSize
    EXPECT_EQ(f[7], 4);            // ipSize
    EXPECT_EQ(le(f, 8, 8), 0u);    // recordCount
    EXPECT_EQ(le(f, 16, 8), 42u);  // indexOffset: 41 plus the version text's length
    EXPECT_EQ(le(f, 24, 8), 0u);   // reserved
    EXPECT_EQ(le(f, 32, 8), 40u);  // the version text's offset
    EXPECT_EQ(f[40], 'v');
    EXPECT_EQ(f[41], 0);
}

struct WriterCase {
    const char *name;
    std::vector<std::string> lines;
    // Built with an explicit length, since the texts end in NUL bytes and a plain literal would
    // stop at the first one.
    std::string records;
    // Sorted by start, with no range ends, so a range that repeats the preceding record needs no
    // entry even across a gap. For 10-20 followed by 5-30, the first record is 6 bytes at 42 and
    // the second lies at 48; the second range gets only the free pieces 5-9 and 21-30, giving {5,
    // 48}, {10, 42}, {21, 48}.
    std::vector<std::pair<uint32_t, uint32_t>> index;
};

// Offsets in the expectations: records from 42 (0x2A) on.
const WriterCase kWriterCases[] = {
    {"RepeatedPairWritesNoRecordAndOneIndexEntry",
     {"1.0.0.0\t1.0.0.255\tCNX\tABC\n", "1.0.1.0\t1.0.1.255\tCNX\tABC\n", "9.0.0.0\t9.0.0.255\tCNX\tABC\n"},
     std::string("CNX\0ABC\0", 8),
     {{0x01000000, 42}}},
    {"RepeatedThreeByteTextBecomesRedirect",
     {"1.0.0.0\t1.0.0.255\tCNX\tL1X\n", "2.0.0.0\t2.0.0.255\tCNX\tL2X\n"},
     std::string("CNX\0L1X\0"
                 "\x02\x2A\0\0"
                 "L2X\0",
                 16),
     {{0x01000000, 42}, {0x02000000, 50}}},
    {"CountryAndLocalShareOneNamespace",
     {"1.0.0.0\t1.0.0.255\tAAA\tBBB\n", "2.0.0.0\t2.0.0.255\tBBB\tAAA\n"},
     std::string("AAA\0BBB\0"
                 "\x02\x2E\0\0"
                 "\x02\x2A\0\0",
                 16),
     {{0x01000000, 42}, {0x02000000, 50}}},
    {"LocalEqualToItsCountryRedirectsWithinTheRecord",
     {"1.0.0.0\t1.0.0.255\tXYZ\tXYZ\n"},
     std::string("XYZ\0"
                 "\x02\x2A\0\0",
                 8),
     {{0x01000000, 42}}},
    {"TextsOfOneAndTwoBytesAreAlwaysInline",
     {"1.0.0.0\t1.0.0.255\tA\tBC\n", "2.0.0.0\t2.0.0.255\tBC\tA\n"},
     std::string("A\0BC\0"
                 "BC\0A\0",
                 10),
     {{0x01000000, 42}, {0x02000000, 47}}},
    {"EmptyCountryStaysEmptyAndLocalKeepsItsPlace",
     {"1.0.0.0\t1.0.0.255\t\tLOC\n", "2.0.0.0\t2.0.0.255\t\t\n"},
     std::string("\0LOC\0\0\0", 7),
     {{0x01000000, 42}, {0x02000000, 47}}},
    {"ThreeFieldsTakeTheLineFeedIntoTheCountry",
     {"1.0.0.0\t1.0.0.255\tCTY\n"},
     std::string("CTY\n\0\0", 6),
     {{0x01000000, 42}}},
    {"TwoFieldsGiveEmptyTexts", {"1.0.0.0\t1.0.0.255\n"}, std::string("\0\0", 2), {{0x01000000, 42}}},
    {"LocalKeepsItsTabsAndLeadingTabsAreSkipped",
     {"\t\t1.0.0.0\t\t1.0.0.255\tC\t\tL\tM\n"},
     std::string("C\0\tL\tM\0", 7),
     {{0x01000000, 42}}},
    {"LastLineWithoutLineFeed", {"1.0.0.0\t1.0.0.255\tCC\tLL"}, std::string("CC\0LL\0", 6), {{0x01000000, 42}}},
    {"AddressesReadAsStrToIpv4ADoes",
     {"010.1\t010.001.255.256\tCC\tLL\n"},
     std::string("CC\0LL\0", 6),
     {{0x0A010000, 42}}},
    {"RangeInsideEarlierRangesAddsNothing",
     {"0.0.0.10\t0.0.0.20\tAA\tA1\n", "0.0.0.12\t0.0.0.18\tBB\tB1\n"},
     std::string("AA\0A1\0"
                 "BB\0B1\0",
                 12),
     {{10, 42}}},
    {"OverlappingRangeGetsEachFreePiece",
     {"0.0.0.10\t0.0.0.20\tAA\tA1\n", "0.0.0.5\t0.0.0.30\tBB\tB1\n"},
     std::string("AA\0A1\0"
                 "BB\0B1\0",
                 12),
     {{5, 48}, {10, 42}, {21, 48}}},
    {"RepeatedStartStaysWithTheEarlierRecord",
     {"0.0.0.5\t0.0.0.10\tAA\tA1\n", "0.0.0.5\t0.0.0.20\tBB\tB1\n"},
     std::string("AA\0A1\0"
                 "BB\0B1\0",
                 12),
     {{5, 42}, {11, 48}}},
    {"PieceStartingAtTheEndKeepsThatAddress",
     {"0.0.0.5\t0.0.0.10\tAA\tA1\n", "0.0.0.1\t0.0.0.5\tBB\tB1\n"},
     std::string("AA\0A1\0"
                 "BB\0B1\0",
                 12),
     {{1, 48}, {5, 42}}},
    {"IndexInAddressOrderWhateverTheInputOrder",
     {"0.0.0.20\t0.0.0.29\tAA\tA1\n", "0.0.0.10\t0.0.0.19\tBB\tB1\n"},
     std::string("AA\0A1\0"
                 "BB\0B1\0",
                 12),
     {{10, 48}, {20, 42}}},
    {"EndBelowStartCoversNothing",
     {"0.0.0.5\t0.0.0.10\tAA\tA1\n", "0.0.0.20\t0.0.0.19\tBB\tB1\n", "0.0.0.20\t0.0.0.30\tCC\tC1\n"},
     std::string("AA\0A1\0"
                 "BB\0B1\0"
                 "CC\0C1\0",
                 18),
     {{5, 42}, {20, 54}}},
    {"LocalEqualToAnEarlierPairIsNotSentToThatRecord",
     {"1.0.0.0\t1.0.0.255\tAA\tBBB\n", "2.0.0.0\t2.0.0.255\tZZ\tAA\tBBB\n"},
     std::string("AA\0BBB\0"
                 "ZZ\0AA\tBBB\0",
                 17),
     {{0x01000000, 42}, {0x02000000, 49}}},
};

class IpdbWriterCases : public testing::TestWithParam<WriterCase> {};

// Both parts are compared even if the first differs, since a shifted record usually explains a
// wrong offset in the index.
TEST_P(IpdbWriterCases, RecordsAndIndex)
{
    const WriterCase &c = GetParam();
    const Built built = build(c.lines);
    EXPECT_EQ(built.records, c.records);
    EXPECT_EQ(built.index, c.index);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, IpdbWriterCases, testing::ValuesIn(kWriterCases),
                         [](const testing::TestParamInfo<WriterCase> &info) { return info.param.name; });

TEST(IpdbWriterLimits, TextOverTheFormatsLimitIsCutAtACharacterBoundaryWithAWarning)
{
    const std::string ascii(254, 'a');
    // A cut at 255 bytes would keep one byte of the three-byte character, so the whole character
    // goes and 254 bytes remain. The local text is plain ASCII and keeps the full 255.
    const std::string country = ascii + "\xE4\xB8\xAD";  // 257 bytes, the last character 3 bytes long
    const std::string local(300, 'b');
    const Built built = build({"1.0.0.0\t1.0.0.255\t" + country + "\t" + local + "\n"});
    EXPECT_EQ(built.records, ascii + '\0' + std::string(255, 'b') + '\0');
    EXPECT_NE(built.warnings.find("out-qqwry.txt line 2: country text of 257 bytes cut to 254 bytes"),
              std::string::npos)
        << built.warnings;
    EXPECT_NE(built.warnings.find("line 2: local text of 300 bytes cut to 255 bytes"), std::string::npos);
}

// Drives the writer directly, because build() neither exposes the counters nor lets the caller
// choose the line number.
TEST(IpdbWriterLimits, LineWithoutStartAndEndIsSkippedWithAWarning)
{
    std::ostringstream warnings;
    IpdbWriter writer("v", "out-qqwry.txt", warnings);
    // Skipping is not an error: addLine returns true, yet no line is counted and the write
    // position stays at the first record.
    ASSERT_TRUE(writer.addLine("\n", 7));
    EXPECT_EQ(writer.lineCount(), 0u);
    EXPECT_EQ(writer.writePosition(), kFirstRecord);
    EXPECT_NE(warnings.str().find("out-qqwry.txt line 7"), std::string::npos) << warnings.str();
}

TEST(IpdbWriterLimits, RecordBeyondThreeByteOffsetsIsAnError)
{
    std::ostringstream warnings;
    IpdbWriter writer("v", "out-qqwry.txt", warnings);
    // Distinct texts of 255 bytes: about 512 bytes a record, nothing shared.
    uint64_t lineNumber = 2;
    bool accepted = true;
    // From offset 42, records of 512 bytes reach 2^24 after about 32768 lines, so the bound of
    // 40000 is met only if the writer never refuses.
    for (; accepted && lineNumber < 40000; ++lineNumber) {
        std::string number = std::to_string(lineNumber);
        // Padding before the number keeps each text at 255 bytes, and the different letters keep
        // country and local from matching. All lines claim the same address, so records grow while
        // the index does not.
        std::string line = "1.0.0.0\t1.0.0.0\t" + std::string(255 - number.size(), 'c') + number + "\t" +
                           std::string(255 - number.size(), 'l') + number + "\n";
        accepted = writer.addLine(line, lineNumber);
        if (accepted) {
            // The last accepted record may start just below 2^24 and end beyond it, hence the
            // allowance of one record.
            EXPECT_LT(writer.writePosition(), (1u << 24) + 512);
        }
    }
    ASSERT_FALSE(accepted) << "the writer went on past 16 MiB";
    EXPECT_NE(writer.error().find("beyond the 16 MiB"), std::string::npos) << writer.error();
    // The loop's increment runs once more after the refusal, so the refused line is one less than
    // the counter.
    EXPECT_NE(writer.error().find("line " + std::to_string(lineNumber - 1)), std::string::npos) << writer.error();
}

}  // namespace
