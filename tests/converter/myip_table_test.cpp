// MyIP.dbf from the user's CSV: rows written the obvious way must match, once
// through the converter, when the engine compares them as text; texts arrive
// in GB18030 whether the CSV was UTF-8 or already GB18030.
#include "list_stages.h"

#include "fake_file_system.h"
#include "list_lookup.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using converter_test::FakeFileSystem;
using converter_test::MyIpAnswers;

struct MyIpRun {
    bool done;
    std::string err;
};

MyIpRun convert(FakeFileSystem &fs)
{
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    const bool done = tarnwell::convertCsvToMyIp(fs, console, {"mine.csv", "", {2026, 12, 16}});
    return {done, err.str()};
}

TEST(MyIpTable, RowsWrittenTheObviousWayMatch)
{
    FakeFileSystem fs;
    fs.files["mine.csv"] =
        "start,end,country,local\n"
        "8.8.8.0,8.8.8.255,美国,谷歌DNS\n"
        "8.0.0.0,8.255.255.255,美国,\n"
        "10.0.0.0/8,,内网\n"
        "1.2.3.4,,单个地址,\"有逗号, 也行\"\n"
        "2001:DB8::,2001:db8:0:ffff::,文档,示例\n"
        "2001:db8:100::/48,,文档,第二段\n"
        "20010DB8FFFF0000,,前缀,只此一个\n"
        "2001:db8:200::1,2001:db8:200::ff,窄,不足64位\n"
        "8.8.8.8,1.1.1.1,倒,置\n"
        "1.1.1.1,1.1.1.2,a,b,c\n";
    const MyIpRun run = convert(fs);
    ASSERT_TRUE(run.done) << run.err;
    const MyIpAnswers answers(fs.files.at("MyIP.dbf"));
    ASSERT_TRUE(answers.loaded);
    EXPECT_EQ(answers.table.ipv4Count, 4u);
    EXPECT_EQ(answers.table.ipv6Count, 4u);
    const std::pair<const char *, const char *> cases[] = {
        {"8.8.8.8", "美国|谷歌DNS"},  // the inner range wins
        {"8.1.0.0", "美国|"},
        {"10.20.30.40", "内网|"},
        {"1.2.3.4", "单个地址|有逗号, 也行"},
        {"1.2.3.5", "(none)"},
        {"2001:db8::1", "文档|示例"},
        {"2001:db8:0:ffff:1:2:3:4", "文档|示例"},
        {"2001:db8:1::", "(none)"},
        {"2001:db8:100:ffff::1", "文档|第二段"},
        {"2001:db8:ffff:0:1::", "前缀|只此一个"},
        {"2001:db8:ffff:1::", "(none)"},
        {"2001:db8:200::ffff:1", "窄|不足64位"},  // the whole /64 answers
        {"1.1.1.1", "(none)"},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(answers(address), expected) << address;
    EXPECT_NE(run.err.find("mine.csv line 10: the end lies below the start; line skipped"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("mine.csv line 11: more than four fields"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 IPv6 ranges do not fill whole /64s"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("line 1:"), std::string::npos) << "the column header is no bad line";
}

TEST(MyIpTable, FieldsHoldTheFormsTheEngineCompares)
{
    FakeFileSystem fs;
    fs.files["mine.csv"] = "8.8.8.0,8.8.8.255,中国,北京\n2001:db8::,2001:db8::,a,b\n";
    ASSERT_TRUE(convert(fs).done);
    const std::string &dbf = fs.files.at("MyIP.dbf");
    const std::string gbChina = "\xD6\xD0\xB9\xFA", gbBeijing = "\xB1\xB1\xBE\xA9";
    // Header of 32 + 6 × 32 + 1 bytes, then the rows: flag, 15 + 15 + 16 + 16,
    // and the two text fields of at least 20 bytes.
    ASSERT_EQ(dbf.size(), 225u + 2 * (1 + 62 + 40) + 1);
    EXPECT_EQ(dbf.substr(1, 3), "\x7E\x0C\x10");  // updated 2026-12-16
    const std::string row1 = dbf.substr(225, 103), row2 = dbf.substr(328, 103);
    EXPECT_EQ(row1, " 008.008.008.000008.008.008.255" + std::string(32, ' ') + gbChina + std::string(16, ' ') +
                        gbBeijing + std::string(16, ' '));
    EXPECT_EQ(row2.substr(31, 32), "20010DB80000000020010DB800000000");
    EXPECT_EQ(dbf.back(), '\x1A');
}

TEST(MyIpTable, ACsvThatIsNotUtf8IsTakenAsGb18030)
{
    FakeFileSystem fs;
    fs.files["mine.csv"] = "1.0.0.0,1.0.0.255,\xD6\xD0\xB9\xFA,\xB1\xB1\xBE\xA9\r\n";
    const MyIpRun run = convert(fs);
    ASSERT_TRUE(run.done);
    EXPECT_NE(run.err.find("mine.csv is not UTF-8; its texts were taken as GB18030"), std::string::npos);
    EXPECT_EQ(MyIpAnswers(fs.files.at("MyIP.dbf"))("1.0.0.1"), "中国|北京");
}

TEST(MyIpTable, NothingReadableFailsAndKeepsTheOldTable)
{
    FakeFileSystem fs;
    fs.files = {{"mine.csv", "start,end\nnot,an address\n"}, {"myip.dbf", "old"}};
    const MyIpRun run = convert(fs);
    EXPECT_FALSE(run.done);
    EXPECT_NE(run.err.find("dbconvert: mine.csv holds no range that can be read"), std::string::npos) << run.err;
    EXPECT_EQ(fs.files.at("myip.dbf"), "old");
    EXPECT_EQ(fs.files.count("MyIP.dbf"), 0u);
}

}  // namespace
