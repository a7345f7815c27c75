// Range lists to IPDB files, run through the file-system seam on small lists
// written here, and answered through the engine's own searches: the joining
// of the two lists, nested and overlapping ranges, IPv6 ranges narrower than
// a /64, the gaps, the edition, and every kind of bad input.
#include "list_stages.h"

#include "fake_file_system.h"
#include "list_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using converter_test::FakeFileSystem;
using converter_test::IpdbAnswers;

// Put behind a text such as 2001:200, these six groups make the last address of that /32,
// 2001:200:ffff:ffff:ffff:ffff:ffff:ffff. It must stay above kListCases, whose initializer uses
// it: within one source file, such objects are built in the order they are written.
const std::string kTail = ":ffff:ffff:ffff:ffff:ffff:ffff";  // the rest of a /32 behind two groups

// One conversion and what must come of it. Rows fill the fields by position, so a new field
// belongs at the end, with a default, or every row has to change.
struct ListCase {
    const char *name;
    std::string country;                                       // content of c.csv
    // Empty means that l.csv is not created and no local list is named, so a row cannot test a
    // local list that exists but is empty.
    std::string local;                                         // content of l.csv; none when empty
    // The part behind the bar stays empty where no local range answers, as in every row without a
    // local list.
    std::vector<std::pair<std::string, std::string>> answers;  // address, "country|local"
    // Looked for as parts of err; further warnings do not fail a row, and an empty list does not
    // demand silence.
    std::vector<std::string> warnings;                         // each must appear on err
    // The name the converter must choose by itself from the family of the ranges; it is not passed
    // in. IPv4 rows have to override it with QQWry.db.
    std::string output = "Sixlode.db";
};

// In the first row l.csv covers only 2001:200:0::/48 of the country's /32, so 2001:200:0:ffff::
// answers with both texts and 2001:200:1:: with the country alone. The rest of that /32 and
// 2001:4860::/32 are the 2 pieces without a local text, 2001:300::/32 the 1 piece without a
// country. The edition is expected just below the top of each family, at ffff:ffff:ffff:fffe:: and
// 255.255.255.254. Further down, a literal is broken after \x02 because the b behind it would be
// read as another hex digit.
const std::vector<ListCase> kListCases = {
    {"ipv6 lists joined piece by piece, gaps unknown, edition at the top",
     "2001:200::,2001:200" + kTail +
         ",JP\n"
         "2001:4860::,2001:4860" +
         kTail + ",US\n",
     "2001:200::,2001:200:0:ffff:ffff:ffff:ffff:ffff,2500,WIDE Project\n"
     "2001:300::,2001:300" +
         kTail + ",9999,Example\n",
     {{"2001:200::1", "日本|AS2500 WIDE Project"},
      {"2001:200:0:ffff::", "日本|AS2500 WIDE Project"},
      {"2001:200:1::", "日本|"},
      {"2001:4860::8888", "美国|"},
      {"2001:300::1", "|AS9999 Example"},
      {"::", "未知数据|"},
      {"2001:201::1", "未知数据|"},
      {"ffff:ffff:ffff:fffe::", "test edition|"},
      {"ffff:ffff:ffff:ffff::1", "未知数据|"}},
     {"1 piece named by l.csv lies outside every range of c.csv; their country text is empty",
      "2 pieces named by c.csv lie outside every range of l.csv; their local text is empty"}},
    {"ipv4 lists give QQWry.db",
     "1.0.0.0,1.0.0.255,AU\n8.8.8.0,8.8.8.255,US\n",
     "8.8.8.0,8.8.8.255,15169,Google LLC\n",
     {{"1.0.0.1", "澳大利亚|"},
      {"8.8.8.8", "美国|AS15169 Google LLC"},
      {"0.0.0.1", "未知数据|"},
      {"1.0.1.0", "未知数据|"},
      {"255.255.255.254", "test edition|"},
      {"255.255.255.255", "未知数据|"}},
     {},
     "QQWry.db"},
    {"the narrower of nested ranges keeps what they share",
     "2001:420::,2001:420:ffff:ffff:ffff:ffff:ffff:ffff,JP\n"
     "2001:420:4000::,2001:420:4fff:ffff:ffff:ffff:ffff:ffff,NL\n",
     "",
     {{"2001:420::1", "日本|"}, {"2001:420:4000::1", "荷兰|"}, {"2001:420:5000::", "日本|"}},
     {"c.csv: 1 range overlaps narrower ranges of the list"}},
    // Ranges that meet at one address: the narrower keeps it, of two as wide
    // the earlier line, whichever of them ends where the other begins.
    {"a /64 keeps its first address from the wider range that ends on it",
     "2001:db8:0:1::,2001:db8:0:1:ffff:ffff:ffff:ffff,US\n"
     "2001:db8::,2001:db8:0:1::,JP\n",
     "",
     {{"2001:db8::1", "日本|"}, {"2001:db8:0:1::", "美国|"}, {"2001:db8:0:1::5", "美国|"}},
     {"c.csv: 1 range overlaps narrower ranges of the list"}},
    {"a single address keeps itself from the wider range that ends on it",
     "1.0.0.10,1.0.0.10,US\n1.0.0.0,1.0.0.10,JP\n",
     "",
     {{"1.0.0.9", "日本|"}, {"1.0.0.10", "美国|"}, {"1.0.0.11", "未知数据|"}},
     {"c.csv: 1 range overlaps narrower ranges of the list"},
     "QQWry.db"},
    {"of two as wide ranges meeting at one address, the earlier line keeps it",
     "1.0.0.10,1.0.0.20,US\n1.0.0.0,1.0.0.10,JP\n"
     "2.0.0.0,2.0.0.10,JP\n2.0.0.10,2.0.0.20,US\n",
     "",
     {{"1.0.0.9", "日本|"}, {"1.0.0.10", "美国|"}, {"1.0.0.20", "美国|"}, {"2.0.0.10", "日本|"}, {"2.0.0.11", "美国|"}},
     {"c.csv: 2 ranges overlap narrower ranges of the list"},
     "QQWry.db"},
    {"CR, LF and CR LF each end a line",
     "1.0.0.0,1.0.0.255,AU\r1.0.1.0,1.0.1.255,CN\r\n\r1.0.2.0,1.0.2.255,JP\n1.0.3.0,1.0.3.255,\"x\r"
     "1.0.4.0,1.0.4.255,US",
     "",
     {{"1.0.0.1", "澳大利亚|"},
      {"1.0.1.1", "中国|"},
      {"1.0.2.1", "日本|"},
      {"1.0.3.1", "未知数据|"},
      {"1.0.4.1", "美国|"}},
     {"c.csv line 5: the quote opened at column 19 is never closed; line skipped"},
     "QQWry.db"},
    {"only a line that is read decides the family",
     "1.0.0.5,1.0.0.1,CN\n2001:200::,2001:200" + kTail + ",JP\n",
     "",
     {{"2001:200::1", "日本|"}},
     {"c.csv line 1: the end lies below the start; line skipped"}},
    {"ranges narrower than a /64: the first that reaches into a /64 answers for it",
     "2001:db8::,2001:db8::ffff,DE\n"
     "2001:db8::1:0,2001:db8::ffff:ffff:ffff:ffff,FR\n"
     "2001:db8:0:1::,2001:db8:0:1::ff,GB\n",
     "",
     {{"2001:db8::5", "德国|"},
      {"2001:db8::2:0", "德国|"},
      {"2001:db8:0:1::1", "英国|"},
      {"2001:db8:0:1::1000", "英国|"},
      {"2001:db8:0:2::", "未知数据|"}},
     {"c.csv: 3 ranges are narrower than a /64", "1 piece of the joined lists lies inside a /64"}},
    {"codes without a Chinese name and other texts are kept as written",
     "10.0.0.0,10.0.0.255,XX\n10.0.1.0,10.0.1.255,Somewhere else\n10.0.2.0,10.0.2.255,jp\n",
     "",
     {{"10.0.0.1", "XX|"}, {"10.0.1.1", "Somewhere else|"}, {"10.0.2.1", "日本|"}},
     {"c.csv: 1 code has no Chinese name and is kept as written: XX (1 range)"},
     "QQWry.db"},
    {"bad lines are skipped and named; quoted texts keep commas and quotes",
     "start,end,country\r\n"
     "1.0.0.0,1.0.0.255,CN\r\n"
     "not an address,1.0.1.255,CN\r\n"
     "1.0.2.0\r\n"
     "1.0.3.0,1.0.2.0,CN\r\n"
     "1.0.4.0,1.0.4.255,\"unclosed\r\n"
     "1.0.5.0,1.0.5.255,\"Hong Kong, \"\"HK\"\"\"\r\n"
     "1.0.6.0,::1,CN\r\n"
     "1.0.7.0,1.0.7.255,\"a\x02"
     "b\"\r\n",
     "",
     {{"1.0.0.1", "中国|"}, {"1.0.5.1", "Hong Kong, \"HK\"|"}, {"1.0.7.1", "a b|"}, {"1.0.4.1", "未知数据|"}},
     {"c.csv line 3: \"not an address\" is not an address; line skipped",
      "c.csv line 4: fewer than three fields (start, end, text); line skipped",
      "c.csv line 5: the end lies below the start; line skipped",
      "c.csv line 6: the quote opened at column 19 is never closed; line skipped",
      "c.csv line 8: the start is IPv4, the end IPv6; line skipped",
      "c.csv: 1 text held control characters, written as blanks"},
     "QQWry.db"},
    {"a first line with a bad address is named, not taken for a header",
     "1.0.0.x,1.0.0.255,CN\n1.0.1.0,1.0.1.255,JP\n",
     "",
     {{"1.0.1.1", "日本|"}},
     {"c.csv line 1: \"1.0.0.x\" is not an address; line skipped"},
     "QQWry.db"},
};

struct ListRun {
    bool done;
    std::string out, err;
};

// Runs one conversion with the country list fixed as c.csv and the edition as "test edition". An
// empty local names no second list, and an empty output leaves the name to the converter. The
// files stay in the caller's fs, to be examined afterwards.
ListRun convert(FakeFileSystem &fs, const std::string &local, const std::string &output = {})
{
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    // The options are given by position: country list, local list, output, edition.
    const bool done = tarnwell::convertListsToDb(fs, console, {"c.csv", local, output, "test edition"});
    return {done, out.str(), err.str()};
}

TEST(ListConversion, SmallListsAnswerThroughTheEngine)
{
    for (const ListCase &c : kListCases) {
        SCOPED_TRACE(c.name);
        // A new file system for each row, since the count of files at the end of the loop must see
        // this row's files alone.
        FakeFileSystem fs;
        fs.files["c.csv"] = c.country;
        if (!c.local.empty())
            fs.files["l.csv"] = c.local;
        // The name is passed under the same condition that creates the file; naming a list that is
        // not there would make the conversion fail.
        const ListRun run = convert(fs, c.local.empty() ? "" : "l.csv");
        ASSERT_TRUE(run.done) << run.err;
        // Has to come before the file is indexed: operator[] would add an empty entry for a
        // missing name and upset the later count of files.
        ASSERT_EQ(fs.files.count(c.output), 1u);
        const IpdbAnswers answers(fs.files[c.output]);
        // The searches below run on this image, so a file that fails the check ends the test here.
        ASSERT_TRUE(answers.valid());
        for (const auto &[address, expected] : c.answers)
            EXPECT_EQ(answers(address), expected) << address;
        for (const std::string &warning : c.warnings)
            EXPECT_NE(run.err.find(warning), std::string::npos) << "missing: " << warning << "\nerr:\n" << run.err;
        // The lists and the one output: 2 files with c.csv alone, 3 with l.csv as well.
        EXPECT_EQ(fs.files.size(), c.local.empty() ? 2u : 3u) << "a temporary was left behind";
    }
}

// Each case starts with an "old" database under the name an IPv6 conversion would write, so output
// touched before the failure shows up as changed content.
TEST(ListConversion, FailuresNameTheirCauseAndLeaveTheOutputAlone)
{
    struct FailureCase {
        const char *name;
        std::map<std::string, std::string> files;
        // Passed on as it stands, so it can name a file that is not in files, as missing.csv does.
        std::string local;
        // The message without its "dbconvert: " prefix, which the check adds.
        std::string error;
    };
    const std::string v6 = "2001:200::,2001:200" + kTail + ",JP\n";
    const std::vector<FailureCase> cases = {
        {"a list of the other family",
         {{"c.csv", v6}, {"l.csv", "1.0.0.0,1.0.0.255,1,A\n"}},
         "l.csv",
         "l.csv line 1: an IPv4 range, but the lists before it hold IPv6 ranges"},
        {"families mixed within a list",
         {{"c.csv", v6 + "\n1.0.0.0,1.0.0.255,CN\n"}},
         "",
         "c.csv line 3: an IPv4 range, but line 1 of this list is an IPv6 range"},
        {"families mixed behind a skipped line",
         {{"c.csv", "2001:200::1,2001:200::,JP\n" + v6 + "1.0.0.0,1.0.0.255,CN\n"}},
         "",
         "c.csv line 3: an IPv4 range, but line 2 of this list is an IPv6 range"},
        {"a list that cannot be opened",
         {{"c.csv", v6}},
         "missing.csv",
         "cannot open missing.csv: No such file or directory"},
        {"a list without a single range",
         {{"c.csv", "start,end,country\nx,y,z\n"}},
         "",
         "c.csv holds no range that can be read"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileSystem fs;
        fs.files = c.files;
        // Added after the assignment above, which replaces the whole map.
        fs.files["Sixlode.db"] = "old";
        const ListRun run = convert(fs, c.local);
        EXPECT_FALSE(run.done);
        EXPECT_NE(run.err.find("dbconvert: " + c.error), std::string::npos) << run.err;
        EXPECT_EQ(fs.files["Sixlode.db"], "old");
    }

    // The list is a good one here, so the failure can come only from writing: the space left is
    // too small for the database, and the old file must survive that too.
    FakeFileSystem full;
    full.files = {{"c.csv", v6}, {"Sixlode.db", "old"}};
    full.diskSpace = 100;
    const ListRun run = convert(full, "");
    EXPECT_FALSE(run.done);
    EXPECT_NE(run.err.find("cannot write Sixlode.db"), std::string::npos) << run.err;
    EXPECT_EQ(full.files["Sixlode.db"], "old");
}

TEST(ListConversion, OutputReplacesItsNameInAnyCaseOrGoesWhereTold)
{
    FakeFileSystem fs;
    // The old database differs from QQWry.db only in case. The conversion must write to the name
    // already there, leaving no second file beside it.
    fs.files = {{"c.csv", "1.0.0.0,1.0.0.255,AU\n"}, {"qqwry.db", "old"}};
    ASSERT_TRUE(convert(fs, "").done);
    EXPECT_EQ(fs.files.count("QQWry.db"), 0u);
    EXPECT_TRUE(IpdbAnswers(fs.files["qqwry.db"]).valid());

    // A name given by the caller is used as it is, although qqwry.db is still present.
    ASSERT_TRUE(convert(fs, "", "elsewhere.db").done);
    EXPECT_EQ(IpdbAnswers(fs.files["elsewhere.db"])("1.0.0.1"), "澳大利亚|");
}

}  // namespace
