// What list mode adds to the lists' own answers, on small lists written here
// and answered through the engine's searches: the special-purpose blocks over
// whatever the lists say, a second country list that fills the first's holes
// and answers where it is more specific, and the operators' Chinese names for
// networks in China.
#include "list_stages.h"

#include "../fixtures/qqwry_writer.h"
#include "codepage.h"
#include "embedded_ipv4.h"
#include "fake_file_system.h"
#include "list_lookup.h"
#include "operator_names.h"
#include "special_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using converter_test::FakeFileSystem;
using converter_test::IpdbAnswers;
using Answers = std::vector<std::pair<std::string, std::string>>;  // address, "country|local"

const std::string kTail = ":ffff:ffff:ffff:ffff:ffff:ffff";  // the rest of a /32 behind two groups

struct Conversion {
    bool done;
    std::string out, err;
};

Conversion convert(FakeFileSystem &fs, tarnwell::ListConversion job)
{
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    job.edition = "edition";
    const bool done = tarnwell::convertListsToDb(fs, console, job);
    return {done, out.str(), err.str()};
}

void expectAnswers(const std::string &file, const Answers &answers)
{
    const IpdbAnswers answer(file);
    ASSERT_TRUE(answer.valid());
    for (const auto &[address, expected] : answers)
        EXPECT_EQ(answer(address), expected) << address;
}

std::string ipv4Text(uint32_t a)
{
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

// The first address of a /64, which every address of it answers as.
std::string prefixText(uint64_t prefix)
{
    char text[24];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x::", static_cast<unsigned>(prefix >> 48),
                  static_cast<unsigned>((prefix >> 32) & 0xFFFF), static_cast<unsigned>((prefix >> 16) & 0xFFFF),
                  static_cast<unsigned>(prefix & 0xFFFF));
    return text;
}

std::string gb18030(const std::string &utf8)
{
    tw_wchar_t wide[256];
    const int units = tarnwell::multiByteToWide(tarnwell::CP_UTF8, utf8.c_str(), -1, wide, 256);
    char narrow[512];
    const int bytes = tarnwell::wideToMultiByte(tarnwell::CP_GB18030, wide, units, narrow, sizeof narrow);
    return std::string(narrow, static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0));
}

TEST(SpecialBlocks, AnswerInTheIpv4DataWordsWhateverTheListsSay)
{
    // Lists that claim the whole space, as a careless list can.
    FakeFileSystem fs;
    fs.files = {{"c6.csv", "::,ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,JP\n"},
                {"l6.csv", "::,ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff,2500,WIDE\n"},
                {"c4.csv", "0.0.0.0,255.255.255.255,US\n"}};
    tarnwell::ListConversion six{.countryList = "c6.csv", .localList = "l6.csv", .specialBlocks = true};
    ASSERT_TRUE(convert(fs, six).done);
    expectAnswers(fs.files.at("Sixlode.db"), {
                                                 {"::1", "本机地址|"},
                                                 {"::", "本机地址|"},  // shares the loopback's /64
                                                 {"fe80::1", "本地|链路"},
                                                 {"febf:ffff::1", "本地|链路"},
                                                 {"fec0::1", "日本|AS2500 WIDE"},
                                                 {"fc00::1", "局域网|对方和您在同一内部网"},
                                                 {"fdff:ffff:ffff:ffff::1", "局域网|对方和您在同一内部网"},
                                                 {"2001:db8::1", "IANA保留地址|"},
                                                 {"2001:db8:ffff:ffff::", "IANA保留地址|"},
                                                 {"2001:db7:ffff:ffff::", "日本|AS2500 WIDE"},
                                                 {"2001:db9::", "日本|AS2500 WIDE"},
                                                 {"2001:2::1", "IANA保留地址|"},
                                                 {"2001:2:1::", "日本|AS2500 WIDE"},
                                                 {"2001:10::1", "IANA保留地址|"},
                                                 {"2001:2f:ffff:ffff::", "IANA保留地址|"},  // ORCHIDv2's end
                                                 {"2001:30::", "日本|AS2500 WIDE"},
                                                 {"100::1", "IANA保留地址|"},
                                                 {"3fff::1", "IANA保留地址|"},
                                                 {"ff02::1", "IANA保留地址|用于多点传送"},
                                                 {"ffff:ffff:ffff:fffd::", "IANA保留地址|用于多点传送"},
                                                 {"ffff:ffff:ffff:fffe::", "edition|"},
                                                 // Routed, and left to the lists.
                                                 {"2001::1", "日本|AS2500 WIDE"},
                                                 {"2002:808:808::1", "日本|AS2500 WIDE"},
                                                 {"64:ff9b::808:808", "日本|AS2500 WIDE"},
                                                 {"2400::1", "日本|AS2500 WIDE"},
                                             });
    // IPv4 lists get them too: the country-level QQWry.db answers them as
    // QQWry.dat does.
    ASSERT_TRUE(convert(fs, {.countryList = "c4.csv", .specialBlocks = true}).done);
    expectAnswers(fs.files.at("QQWry.db"), {
                                               {"127.0.0.1", "本机地址|"},
                                               {"10.0.0.1", "局域网|对方和您在同一内部网"},
                                               {"172.31.255.255", "局域网|对方和您在同一内部网"},
                                               {"172.32.0.0", "美国|"},
                                               {"192.168.1.1", "局域网|对方和您在同一内部网"},
                                               {"169.254.1.1", "本地|链路"},
                                               {"100.64.0.1", "运营商级NAT|"},
                                               {"100.128.0.0", "美国|"},
                                               {"192.0.2.1", "IANA保留地址|"},
                                               {"198.19.255.255", "IANA保留地址|"},
                                               {"198.20.0.0", "美国|"},
                                               {"224.0.0.1", "IANA保留地址|用于多点传送"},
                                               {"255.255.255.254", "edition|"},
                                               {"255.255.255.255", "IANA保留地址|"},
                                               {"0.0.0.1", "IANA保留地址|"},
                                               {"1.0.0.0", "美国|"},
                                               {"8.8.8.8", "美国|"},
                                           });
    // Every block of the table, at both ends, in a list that says nothing.
    fs.files = {{"c6.csv", "2400::,2400:ffff" + kTail + ",JP\n"}, {"c4.csv", "8.8.8.0,8.8.8.255,US\n"}};
    ASSERT_TRUE(convert(fs, {.countryList = "c6.csv", .specialBlocks = true}).done);
    ASSERT_TRUE(convert(fs, {.countryList = "c4.csv", .specialBlocks = true}).done);
    const IpdbAnswers six6(fs.files.at("Sixlode.db")), four(fs.files.at("QQWry.db"));
    for (const tarnwell::SpecialBlock &block : tarnwell::kSpecialBlocks) {
        tarnwell::IpAddress first, last;
        ASSERT_TRUE(tarnwell::ReadNetwork(block.network, first, last)) << block.network;
        const std::string expected = std::string(block.country) + "|" + block.local;
        const IpdbAnswers &answer = first.ipv6() ? six6 : four;
        for (const tarnwell::IpAddress &a : {first, last}) {
            const std::string text = a.ipv6() ? prefixText(a.high) : ipv4Text(static_cast<uint32_t>(a.low));
            const std::string got = answer(text);
            // The edition's key is the one address a block does not answer.
            if (got != "edition|") {
                EXPECT_EQ(got, expected) << block.network << " (" << block.purpose << ") at " << text;
            }
        }
    }
}

// The engine answers a Teredo address from its client's IPv4 address only
// where that address locates someone: outside the very blocks laid here.
TEST(SpecialBlocks, AreTheIpv4AddressesTheEngineFindsUnreachable)
{
    const auto inSomeBlock = [](uint32_t ip) {
        for (const tarnwell::SpecialBlock &block : tarnwell::kSpecialBlocks) {
            tarnwell::IpAddress first, last;
            if (tarnwell::ReadNetwork(block.network, first, last) && !first.ipv6() && first.low <= ip && ip <= last.low)
                return true;
        }
        return false;
    };
    for (const tarnwell::SpecialBlock &block : tarnwell::kSpecialBlocks) {
        tarnwell::IpAddress first, last;
        ASSERT_TRUE(tarnwell::ReadNetwork(block.network, first, last));
        if (first.ipv6())
            continue;
        const auto low = static_cast<uint32_t>(first.low), high = static_cast<uint32_t>(last.low);
        for (const uint32_t ip : {low, high, low - 1, high + 1}) {
            if ((ip == low - 1 && low == 0) || (ip == high + 1 && high == 0xFFFFFFFF))
                continue;
            EXPECT_EQ(tarnwell::GloballyReachableIpv4(ip), !inSomeBlock(ip)) << block.network << " at " << ipv4Text(ip);
        }
    }
}

TEST(FillList, TakesTheHolesAndWhereItIsMoreSpecific)
{
    FakeFileSystem fs;
    fs.files = {
        // The country list: two ranges with a hole between, one inside a
        // wider fill range, a registry's wide block with a narrower network
        // inside, and a wide stretch that a fill range reaches past.
        {"c.csv", "2001:200::,2001:200" + kTail + ",JP\n" + "2001:300::,2001:300" + kTail + ",DE\n" +
                      "2c0f:f008::,2c0f:f008" + kTail + ",KE\n" + "2001:c00::,2001:dff" + kTail + ",AU\n" +
                      "2001:da9::,2001:da9" + kTail + ",KR\n" + "2001:f00::,2001:f0f" + kTail + ",AU\n"},
        // The fill list disagrees where the country list speaks, covers the
        // hole, reaches past the last range, and nests a narrower range; it
        // places a network inside the wide block, gives the block as a whole
        // another country, and reaches past the wide stretch.
        {"f.csv", "2001:200::,2001:3ff" + kTail + ",US\n" + "2c0f:f000::,2c0f:f00f" + kTail + ",ZA\n" +
                      "2c0f:f00c::,2c0f:f00c" + kTail + ",NA\n" + "2001:da8::,2001:da9" + kTail + ",CN\n" +
                      "2001:c00::,2001:dff" + kTail + ",NZ\n" + "2001:f0f::,2001:f10" + kTail + ",JP\n"},
        {"l.csv", "2c0f:f000::,2c0f:f000" + kTail + ",36891,Icosnet\n"},
    };
    const Conversion run = convert(fs, {.countryList = "c.csv", .localList = "l.csv", .fillList = "f.csv"});
    ASSERT_TRUE(run.done) << run.err;
    expectAnswers(fs.files.at("Sixlode.db"), {
                                                 {"2001:200::1", "日本|"},  // the first list wins
                                                 {"2001:200:ffff:ffff::", "日本|"},
                                                 {"2001:201::", "美国|"},  // the hole, filled
                                                 {"2001:2ff:ffff:ffff::", "美国|"},
                                                 {"2001:300::1", "德国|"},
                                                 {"2001:301::", "美国|"},
                                                 {"2001:3ff:ffff:ffff::", "美国|"},
                                                 {"2001:400::", "未知数据|"},  // neither list speaks
                                                 {"2c0f:f000::1", "南非|AS36891 Icosnet"},
                                                 {"2c0f:f008::1", "肯尼亚|"},
                                                 {"2c0f:f009::1", "南非|"},
                                                 {"2c0f:f00c::1", "纳米比亚|"},
                                                 {"2c0f:f00d::1", "南非|"},
                                                 // The most specific allocation wins; as wide, the country list.
                                                 {"2001:c00::1", "澳大利亚|"},
                                                 {"2001:da7:ffff:ffff::", "澳大利亚|"},
                                                 {"2001:da8::1", "中国|"},
                                                 {"2001:da9::1", "韩国|"},
                                                 {"2001:daa::", "澳大利亚|"},
                                                 {"2001:f0e:ffff:ffff::", "澳大利亚|"},
                                                 {"2001:f0f::1", "日本|"},
                                                 {"2001:f10:ffff:ffff::", "日本|"},
                                                 {"2001:f11::", "未知数据|"},
                                             });
    // Rows of the fill list that won addresses: CN and JP where the country
    // list has wider ranges; US, ZA and NA in its holes. NZ, as wide as AU,
    // won none.
    EXPECT_NE(run.out.find("f.csv: 2 ranges answer where c.csv has only a wider range, 3 ranges fill addresses it "
                           "leaves out"),
              std::string::npos)
        << run.out;
    // A fill list of the other family is the wrong list.
    fs.files["f4.csv"] = "1.0.0.0,1.0.0.255,AU\n";
    const Conversion wrong = convert(fs, {.countryList = "c.csv", .fillList = "f4.csv"});
    EXPECT_FALSE(wrong.done);
    EXPECT_NE(wrong.err.find("f4.csv line 1: an IPv4 range"), std::string::npos) << wrong.err;
}

// A piece that only the AS list names takes the country most of its AS's
// other addresses have; an AS placed nowhere leaves its piece without one.
TEST(AsCountries, APieceNoCountryListNamesTakesItsAsCountry)
{
    FakeFileSystem fs;
    fs.files = {
        {"c.csv", "2001:200::,2001:200" + kTail + ",DE\n" + "2001:300::,2001:301" + kTail + ",FR\n"},
        {"l.csv", "2001:200::,2001:200" + kTail + ",64500,Two countries\n" + "2001:300::,2001:300" + kTail +
                      ",64500,Two countries\n" + "2001:301::,2001:301" + kTail + ",64500,Two countries\n" +
                      "2001:400::,2001:400" + kTail + ",64500,Two countries\n" + "2001:500::,2001:500" + kTail +
                      ",64501,Nowhere\n"},
    };
    const Conversion run = convert(fs, {.countryList = "c.csv", .localList = "l.csv"});
    ASSERT_TRUE(run.done) << run.err;
    expectAnswers(fs.files.at("Sixlode.db"), {
                                                 {"2001:200::1", "德国|AS64500 Two countries"},
                                                 {"2001:400::1", "法国|AS64500 Two countries"},  // FR has more
                                                 {"2001:500::1", "|AS64501 Nowhere"},
                                             });
    EXPECT_NE(run.out.find("l.csv: 1 piece no country list names takes the country of its AS"), std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("1 piece named by l.csv lies outside every range of c.csv"), std::string::npos) << run.err;
}

TEST(OperatorNames, TheWordOfALocalText)
{
    const std::pair<const char *, const char *> cases[] = {
        {"电信", "电信"},
        {"移动/数据上网公共出口", "移动"},
        {"移动(全省通用)", "移动"},
        {" 教育网 /北京大学", "教育网"},
        {"联通IDC机房", "联通IDC机房"},
        {" CZ88.NET", ""},  // the data's placeholder names no one
        {"Google LLC", ""},
        {"", ""},
    };
    for (const auto &[text, word] : cases)
        EXPECT_EQ(tarnwell::OperatorWord(gb18030(text)), gb18030(word)) << text;
    const std::pair<const char *, const char *> numbers[] = {
        {"AS4134 Chinanet", "4134"}, {"AS4134", "4134"}, {"AS4134x", ""}, {"ASN", ""}, {"Chinanet", ""}};
    for (const auto &[text, number] : numbers)
        EXPECT_EQ(tarnwell::LeadingAsNumber(text), number) << text;
}

TEST(OperatorNames, ChineseNetworksNameTheWordThatClearlyDominates)
{
    // The IPv4 data: 1.0.0.0 onward in ranges of 100 addresses, each with a
    // local text; AS ranges below take whole ranges of it.
    const std::vector<std::string> locals = {
        "电信",   "电信/IDC机房", "电信",   "联通",                  // AS1: 电信 75%
        "联通",   "联通",         "移动",   "移动",                  // AS2: 联通 and 移动 as many: none dominates
        "科技网", "科技网",       "鹏博士", "CZ88.NET", "CZ88.NET",  // AS3: 40%, 2 to 1 over the next
        "教育网", "教育网",       "x",      "x",        "x",        "x", "y", "y", "y",  // AS4: 22%: too few
        "广电网", "广电网",       "广电网", "有线",  // AS5: 75%, but its IPv6 range lies in Japan
    };
    std::vector<fixtures::QQWryRow> rows{{0, gb18030("IANA"), gb18030("保留地址")}};
    for (std::size_t i = 0; i < locals.size(); ++i)
        rows.push_back({0x01000000 + 100 * static_cast<uint32_t>(i), gb18030("中国"), gb18030(locals[i])});
    rows.push_back({0x01000000 + 100 * static_cast<uint32_t>(locals.size()), gb18030("美国"), ""});
    const std::vector<uint8_t> qqwry = fixtures::makeQQWry(rows);

    auto range = [](int first, int count) {  // ranges of the data, as IPv4 addresses
        const uint32_t start = 0x01000000 + 100 * static_cast<uint32_t>(first);
        return ipv4Text(start) + "," + ipv4Text(start + 100 * static_cast<uint32_t>(count) - 1);
    };
    FakeFileSystem fs;
    fs.files = {
        {"qqwry.dat", std::string(qqwry.begin(), qqwry.end())},
        {"as4.csv", range(0, 4) + ",1,One\n" + range(4, 4) + ",2,Two\n" + range(8, 5) + ",3,Three\n" + range(13, 9) +
                        ",4,Four\n" + range(22, 4) + ",5,Five\n"},
        {"c.csv", "2001:1::,2001:5" + kTail + ",CN\n" + "2001:6::,2001:6" + kTail + ",JP\n"},
        {"l.csv", "2001:1::,2001:1" + kTail + ",1,One\n" + "2001:2::,2001:2" + kTail + ",2,Two\n" + "2001:3::,2001:3" +
                      kTail + ",3,Three\n" + "2001:4::,2001:4" + kTail + ",4,Four\n" + "2001:5::,2001:5" + kTail +
                      ",9,Nine\n" + "2001:6::,2001:6" + kTail + ",1,One\n"},
    };
    const Conversion run =
        convert(fs, {.countryList = "c.csv", .localList = "l.csv", .operatorsList = "as4.csv", .qqwry = "qqwry.dat"});
    ASSERT_TRUE(run.done) << run.err;
    expectAnswers(fs.files.at("Sixlode.db"), {
                                                 {"2001:1::1", "中国|电信 AS1"},
                                                 {"2001:2::1", "中国|AS2 Two"},
                                                 {"2001:3::1", "中国|科技网 AS3"},
                                                 {"2001:4::1", "中国|AS4 Four"},
                                                 {"2001:5::1", "中国|AS9 Nine"},  // no IPv4 ranges
                                                 {"2001:6::1", "日本|AS1 One"},   // not in China
                                             });
    EXPECT_NE(run.out.find("qqwry.dat: 3 ASes have an operator's name"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 of the 5 answers in China name the operator"), std::string::npos) << run.out;

    // A QQWry.dat that cannot be read fails the run, naming it.
    fs.files["qqwry.dat"] = "short";
    const Conversion broken =
        convert(fs, {.countryList = "c.csv", .localList = "l.csv", .operatorsList = "as4.csv", .qqwry = "qqwry.dat"});
    EXPECT_FALSE(broken.done);
    EXPECT_NE(broken.err.find("qqwry.dat cannot be read"), std::string::npos) << broken.err;
}

}  // namespace
