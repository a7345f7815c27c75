// The encoding of a list, decided by one rule for the country list, the local
// list and the user's ranges alike: UTF-8 unless fewer than half of the lines
// with bytes beyond ASCII are UTF-8, then GB18030; a line that is not
// well-formed in the file's encoding is named and skipped. Each fixture is
// converted both ways and answered through the engine.
#include "list_stages.h"

#include "fake_file_system.h"
#include "list_lookup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using converter_test::FakeFileSystem;

struct EncodingCase {
    const char *name;
    std::string csv;
    std::vector<std::pair<std::string, std::string>> texts;  // address, its text; empty: no range answers
    std::vector<std::string> warnings;                       // each must appear
    std::vector<std::string> absent;                         // none may appear
};

const std::string kNotUtf8 = "the line is not valid UTF-8, the encoding of this file; line skipped";
const std::string kTakenAsGb = " is not UTF-8; its texts were taken as GB18030";

const std::vector<EncodingCase> kCases = {
    {"a UTF-8 file with one bad line stays UTF-8",
     "1.0.0.0,1.0.0.255,美国\n1.0.1.0,1.0.1.255,\xC3\x28 broken\n1.0.2.0,1.0.2.255,日本\n",
     {{"1.0.0.1", "美国"}, {"1.0.1.1", ""}, {"1.0.2.1", "日本"}},
     {"line 2: " + kNotUtf8},
     {kTakenAsGb, "cut"}},
    {"a bad byte in the column header changes nothing",
     "start,end,\xB9\xFA\n1.0.0.0,1.0.0.255,美国\n",
     {{"1.0.0.1", "美国"}},
     {"line 1: " + kNotUtf8},
     {kTakenAsGb}},
    {"a GB18030 file is read as GB18030",
     "start,end,text\r\n1.0.0.0,1.0.0.255,\xD6\xD0\xB9\xFA\r\n1.0.1.0,1.0.1.255,\xC3\xC0\xB9\xFA\r\n",
     {{"1.0.0.1", "中国"}, {"1.0.1.1", "美国"}},
     {kTakenAsGb},
     {"line skipped", "cut"}},
    // C2 A9 is UTF-8 (©) and GB18030 (漏) alike; a lone lead byte at the end
    // of a text is neither, and is not a text that was cut.
    {"a GB18030 file skips what is not GB18030 and reads the rest as GB18030",
     "1.0.0.0,1.0.0.255,\xD6\xD0\xB9\xFA\n1.0.1.0,1.0.1.255,\xC3\xC0\xB9\xFA\n1.0.2.0,1.0.2.255,\xD6\n"
     "1.0.3.0,1.0.3.255,\xC2\xA9\n",
     {{"1.0.0.1", "中国"}, {"1.0.2.1", ""}, {"1.0.3.1", "漏"}},
     {kTakenAsGb, "line 3: the line is not valid GB18030, the encoding of this file; line skipped"},
     {"cut"}},
    {"a text over the limit is counted as cut, once",
     "1.0.0.0,1.0.0.255," + std::string(300, 'a') + "\n1.0.1.0,1.0.1.255,美国\n",
     {{"1.0.1.1", "美国"}},
     {"1 text was cut"},
     {"texts were cut"}},
};

void expectWarnings(const EncodingCase &c, const std::string &err)
{
    for (const std::string &warning : c.warnings)
        EXPECT_NE(err.find(warning), std::string::npos) << "missing: " << warning << "\nerr:\n" << err;
    for (const std::string &text : c.absent)
        EXPECT_EQ(err.find(text), std::string::npos) << "unexpected: " << text << "\nerr:\n" << err;
}

TEST(ListEncoding, OneRuleForEveryList)
{
    for (const EncodingCase &c : kCases) {
        SCOPED_TRACE(c.name);
        FakeFileSystem fs;
        fs.files = {{"c.csv", c.csv}, {"l.csv", c.csv}, {"mine.csv", c.csv}};
        std::ostringstream out, listErr, myIpErr;
        tarnwell::Console lists{out, listErr}, myIp{out, myIpErr};
        ASSERT_TRUE(tarnwell::convertListsToDb(fs, lists, {"c.csv", "l.csv", "", "e"})) << listErr.str();
        ASSERT_TRUE(tarnwell::convertCsvToMyIp(fs, myIp, {"mine.csv", "", {2026, 1, 1}})) << myIpErr.str();
        const converter_test::IpdbAnswers fromLists(fs.files.at("QQWry.db"));
        const converter_test::MyIpAnswers fromMyIp(fs.files.at("MyIP.dbf"));
        for (const auto &[address, text] : c.texts) {
            EXPECT_EQ(fromLists(address), text.empty() ? "未知数据|" : text + "|" + text) << address;
            EXPECT_EQ(fromMyIp(address), text.empty() ? "(none)" : text + "|") << address;
        }
        expectWarnings(c, listErr.str());
        expectWarnings(c, myIpErr.str());
    }
}

}  // namespace
