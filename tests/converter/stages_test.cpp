// The three stages run together on an in-memory directory: the files and
// console lines of a good run, the names found without regard to case, the
// warnings for what a run mends or leaves out, and every failure made to
// happen through the file-system seam.
#include "stages.h"

#include "../fixtures/qqwry_writer.h"
#include "fake_file_system.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using converter_test::FakeFileSystem;

// Braces pick the iterator-pair constructor here, since an iterator does not convert to char. Zero
// bytes in the image are kept because the length comes from the range, not from a terminator.
std::string bytesOf(const std::vector<uint8_t> &image)
{
    return {image.begin(), image.end()};
}

// 中国 and 北京 in GB18030 and UTF-8.
const std::string kChinaGb = "\xD6\xD0\xB9\xFA", kBeijingGb = "\xB1\xB1\xBE\xA9";
const std::string kChina = "\xE4\xB8\xAD\xE5\x9B\xBD", kBeijing = "\xE5\x8C\x97\xE4\xBA\xAC";

const std::string kDat = bytesOf(fixtures::makeQQWry(
    {{0x00000000, "IANA", "reserved"}, {0x01000000, kChinaGb, kBeijingGb}, {0x01000100, kChinaGb, ""}}));

struct RunResult {
    bool done;
    std::string out;
    std::string err;
};

// The file system is taken by reference so that a test can look at the files after the run. Both
// streams are local, so their texts are copied into the result.
RunResult run(FakeFileSystem &fs)
{
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    const bool done = tarnwell::convertDatToDb(fs, console);
    return {done, out.str(), err.str()};
}

// Reads a little-endian number by going from its highest byte down to its lowest: the bytes 3C 00
// 00 with width 3 give 0x3C, which is 60. at() throws past the end, so a database that is too
// short fails the test instead of reading outside the string.
uint64_t le(const std::string &file, std::size_t at, unsigned width)
{
    uint64_t value = 0;
    // The decrement sits in the condition so that the unsigned counter reaches 0 and stops without
    // wrapping inside the body.
    for (unsigned i = width; i-- > 0;)
        value = (value << 8) | static_cast<uint8_t>(file.at(at + i));
    return value;
}

TEST(ConverterStages, GoodRunWritesBothFilesAndTheConsoleLines)
{
    FakeFileSystem fs;
    fs.files = {{"qqwry.dat", kDat}, {"verqqwry.txt", "2024\r\n"}};
    const RunResult result = run(fs);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "opening file qqwry.dat...\n"
              "converting from ANSI to UTF8...\n"
              "converting txt file out-qqwry.txt to db...\n"
              "writing db...\n");
    EXPECT_EQ(fs.files["out-qqwry.txt"],
              "STARTIP\tENDIP\tCOUNTRY\tLOCAL\r\n"
              "000.000.000.000\t000.255.255.255\tIANA\treserved\r\n"
              "001.000.000.000\t001.000.000.255\t" +
                  kChina + "\t" + kBeijing +
                  "\r\n"
                  "001.000.001.000\t255.255.255.255\t" +
                  kChina + "\t\r\n");

    // Version text "2024\n" (text mode keeps the line feed), then from 46 the
    // records: IANA/reserved, 中国/北京, and 中国 shared with an empty local text.
    const std::string &db = fs.files["qqwry.db"];
    // The explicit length is needed because the literal holds a zero byte. Text starts at 40 and
    // takes 6 bytes with its terminator, which puts the first record at 46.
    EXPECT_EQ(db.substr(40, 6), std::string("2024\n\0", 6));
    // The first two records take 14 bytes each, at 46 and 60. In the third, 02 marks a reference
    // and 3C 00 00 is the offset 60, where 中国 already stands; the last zero byte is the empty
    // local text. That makes 14 + 14 + 5 = 33 bytes.
    const std::string records =
        std::string("IANA\0reserved\0", 14) + kChina + '\0' + kBeijing + '\0' + std::string("\x02\x3C\0\0", 4) + '\0';
    EXPECT_EQ(db.substr(46, records.size()), records);
    const uint64_t indexOffset = 46 + records.size();
    EXPECT_EQ(le(db, 16, 8), indexOffset);
    ASSERT_EQ(le(db, 8, 8), 3u);
    // An index entry is 7 bytes, a 4-byte start address and a 3-byte record offset. With the index
    // at 46 + 33 = 79, the whole file is 79 + 21 = 100 bytes.
    ASSERT_EQ(db.size(), indexOffset + 3 * 7);
    EXPECT_EQ(le(db, indexOffset + 7 + 4, 3), 46u + 14);
    EXPECT_EQ(le(db, indexOffset + 14, 4), 0x01000100u);
    EXPECT_EQ(le(db, indexOffset + 14 + 4, 3), 46u + 14 + 14);
    EXPECT_TRUE(fs.leftovers().empty());
}

TEST(ConverterStages, ProgressLineEveryTenThousandLines)
{
    std::vector<fixtures::QQWryRow> rows;
    // Starts lie 256 addresses apart and all rows share the same texts, so the list has 20000 data
    // lines while the database needs a single record.
    for (uint32_t i = 0; i < 20000; ++i)
        rows.push_back({i * 256, "AB", "CD"});
    FakeFileSystem fs;
    fs.files = {{"qqwry.dat", bytesOf(fixtures::makeQQWry(rows))}, {"verqqwry.txt", "2024"}};
    const RunResult result = run(fs);
    ASSERT_TRUE(result.done);
    // One record "AB\0CD\0" right behind the version text: the position stays at 45 + 6.
    EXPECT_NE(result.out.find("to db...\n"
                              "writing off 00000033 , rec 10000...\n"
                              "writing off 00000033 , rec 20000...\n"
                              "writing db...\n"),
              std::string::npos)
        << result.out;
    // Neighbouring ranges with equal texts are joined, so 20000 lines leave one index entry.
    EXPECT_EQ(le(fs.files["qqwry.db"], 8, 8), 1u);
}

TEST(ConverterStages, NamesAreFoundWithoutRegardToCase)
{
    FakeFileSystem fs;
    fs.files = {{"QQWry.dat", kDat}, {"VerQQWry.TXT", "v"}, {"QQWry.db", "old"}};
    const RunResult result = run(fs);
    ASSERT_TRUE(result.done) << result.err;
    // This must come before the lookups below, which use operator[] and would add a missing name
    // to the map.
    EXPECT_FALSE(fs.files.contains("qqwry.db")) << "a second database beside the old one";
    EXPECT_EQ(fs.files["QQWry.db"].substr(0, 4), "IPDB");
    EXPECT_EQ(fs.files["QQWry.db"][40], 'v');
}

TEST(ConverterStages, OnlyARegularFileAnswersToAnotherCase)
{
    FakeFileSystem fs;
    fs.files = {{"QQWry.dat", kDat}};
    fs.directories = {"QQWRY.DAT"};  // sorts before the file
    const RunResult result = run(fs);
    ASSERT_TRUE(result.done) << result.err;
    EXPECT_EQ(fs.files["qqwry.db"].substr(0, 4), "IPDB");
}

TEST(ConverterStages, DatReadFromAPipeConvertsAlike)
{
    FakeFileSystem file, pipe;
    file.files = pipe.files = {{"qqwry.dat", kDat}, {"verqqwry.txt", "v"}};
    pipe.streams = {"qqwry.dat", "verqqwry.txt"};
    ASSERT_TRUE(run(file).done);
    // Both runs are asserted first, because two missing databases would compare equal as the empty
    // strings operator[] creates.
    ASSERT_TRUE(run(pipe).done);
    EXPECT_EQ(pipe.files["qqwry.db"], file.files["qqwry.db"]);
}

TEST(ConverterStages, MissingVersionFileGivesAnEmptyVersionText)
{
    FakeFileSystem fs;
    fs.files = {{"qqwry.dat", kDat}};
    const RunResult result = run(fs);
    EXPECT_TRUE(result.done);
    EXPECT_NE(result.err.find("warning: verqqwry.txt not found"), std::string::npos) << result.err;
    const std::string &db = fs.files["qqwry.db"];
    // An empty version text still takes its terminator at 40, so the first record moves up to 41.
    EXPECT_EQ(db[40], '\0');
    EXPECT_EQ(db.substr(41, 5), std::string("IANA\0", 5));
}

// What the run mends or leaves out it also says, and goes on to a good end.
struct WarningCase {
    const char *name;
    // A plain function pointer, which the captureless lambdas below convert to. The image is thus
    // built when the test runs, not while the table is initialised.
    std::vector<uint8_t> (*dat)();
    const char *warning;  // what standard error must say
    const char *listed;   // what out-qqwry.txt must hold
};

const WarningCase kWarnings[] = {
    {"TabInAText",
     [] {
         return fixtures::makeQQWry({{0, "a\tb", "c\rd"}});
     },
     "qqwry.dat: 2 texts held a TAB, CR or LF, written as a blank", "\ta b\tc d\r\n"},
    {"TextTooLongForTheDb",
     [] {
         return fixtures::makeQQWry({{0, std::string(300, 'x'), "l"}});
     },
     "out-qqwry.txt line 2: country text of 300 bytes cut to 255 bytes", "\tl\r\n"},
    {"RecordOutsideTheFile",
     [] {
         fixtures::QQWryWriter w;
         const uint32_t good = w.inlineRecord("g", "h");
         return w.finish({{0, good}, {0x10000000, 0xFFFFFF}});
     },
     "qqwry.dat: 1 of 2 ranges answer empty texts", "\tg\th\r\n016.000.000.000\t255.255.255.255\t\t\r\n"},
};

class ConverterWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(ConverterWarnings, SaidOnStandardErrorAndTheRunEndsWell)
{
    FakeFileSystem fs;
    fs.files = {{"qqwry.dat", bytesOf(GetParam().dat())}, {"verqqwry.txt", "v"}};
    const RunResult result = run(fs);
    EXPECT_TRUE(result.done);
    EXPECT_NE(result.err.find(std::string("dbconvert: warning: ") + GetParam().warning), std::string::npos)
        << result.err;
    EXPECT_NE(fs.files["out-qqwry.txt"].find(GetParam().listed), std::string::npos) << fs.files["out-qqwry.txt"];
    // Covers a missing database as well, since operator[] then yields an empty string.
    EXPECT_FALSE(fs.files["qqwry.db"].empty());
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Mended, ConverterWarnings, testing::ValuesIn(kWarnings),
                         [](const testing::TestParamInfo<WarningCase> &info) { return info.param.name; });

struct FailureCase {
    const char *name;
    // Changes a file system that is already set up for a good run, so a case states only its own
    // fault.
    void (*arrange)(FakeFileSystem &);
    const char *message;  // what standard error must say
};

// The first stage's 158 bytes are 29 for the headings and 47, 43 and 39 for the rows. A limit of
// 50 therefore breaks in the first row. In UTF-8 the three Chinese texts grow by 2 bytes each, to
// 164 in total, which alone would fit in 170: the second stage fails only because the first
// stage's bytes still count.
const FailureCase kFailures[] = {
    {"DatMissing", [](FakeFileSystem &fs) { fs.files.erase("qqwry.dat"); },
     "cannot open qqwry.dat: No such file or directory"},
    {"DatUnreadable", [](FakeFileSystem &fs) { fs.unreadable.insert("qqwry.dat"); },
     "cannot open qqwry.dat: Permission denied"},
    {"DatShortRead", [](FakeFileSystem &fs) { fs.shortFiles["qqwry.dat"] = 20; },
     "cannot read qqwry.dat: the file ended after 20 of"},
    {"DatNotQQWry", [](FakeFileSystem &fs) { fs.files["qqwry.dat"] = "short"; },
     "qqwry.dat is not a QQWry.dat file: its header is cut short\n"},
    {"TxtDiskFull", [](FakeFileSystem &fs) { fs.diskSpace = 50; },
     "cannot write out-qqwry.txt: No space left on device"},
    {"Utf8StageDiskFull", [](FakeFileSystem &fs) { fs.diskSpace = 170; },  // the first stage's 158 bytes fit
     "cannot write out-qqwry.txt: No space left on device"},
    {"TxtCannotBeCreated", [](FakeFileSystem &fs) { fs.cannotCreateBeside.insert("out-qqwry.txt"); },
     "cannot create a file beside out-qqwry.txt: Read-only file system"},
    {"VersionUnreadable", [](FakeFileSystem &fs) { fs.unreadable.insert("verqqwry.txt"); },
     "cannot open verqqwry.txt: Permission denied"},
    {"DbCloseFails", [](FakeFileSystem &fs) { fs.closeFails.insert("qqwry.db"); },
     "cannot write qqwry.db: Input/output error"},
    {"DbRenameFails", [](FakeFileSystem &fs) { fs.renameFails.insert("qqwry.db"); },
     "cannot replace qqwry.db: Device or resource busy"},
};

class ConverterFailures : public testing::TestWithParam<FailureCase> {};

// Every failure names its file on standard error, reports the run as failed
// and leaves both earlier outputs as they were, with no temporary behind.
TEST_P(ConverterFailures, ReportedAndNothingHalfWritten)
{
    FakeFileSystem fs;
    fs.files = {
        {"qqwry.dat", kDat}, {"verqqwry.txt", "v"}, {"out-qqwry.txt", "earlier list"}, {"qqwry.db", "earlier db"}};
    // Has to follow the assignment above, which would otherwise undo a case that erases or
    // replaces a file.
    GetParam().arrange(fs);
    const RunResult result = run(fs);
    EXPECT_FALSE(result.done);
    EXPECT_NE(result.err.find(std::string("dbconvert: ") + GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(fs.files["qqwry.db"], "earlier db");
    // Holds for the database cases too, where the new list was already complete: it must not stay
    // in place when the database cannot be finished.
    EXPECT_EQ(fs.files["out-qqwry.txt"], "earlier list");
    EXPECT_TRUE(fs.leftovers().empty());
}

INSTANTIATE_TEST_SUITE_P(Seam, ConverterFailures, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

TEST(ConverterStages, FailureInTheFirstStageKeepsTheEarlierList)
{
    FakeFileSystem fs;
    fs.files = {{"qqwry.dat", kDat}, {"out-qqwry.txt", "earlier list"}};
    // Room for the 29 bytes of headings but not for the 47-byte first row after them.
    fs.diskSpace = 50;
    EXPECT_FALSE(run(fs).done);
    EXPECT_EQ(fs.files["out-qqwry.txt"], "earlier list");
}

}  // namespace
