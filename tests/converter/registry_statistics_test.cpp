// The regional registries' delegated-extended statistics files read as
// country lists: told from CSV lists by their content, one family taken,
// everything that is no country's block passed over, bad records named.
#include "registry_statistics.h"
#include "list_stages.h"

#include "fake_file_system.h"
#include "list_lookup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using converter_test::FakeFileSystem;
using converter_test::IpdbAnswers;

// Two registries' files joined, as a user joins the five.
const std::string kStatistics =
    "# a comment\n"
    "2.3|apnic|20260617|120000|19830613|20260616|+1000\n"
    "apnic|*|asn|*|9000|summary\n"
    "apnic|*|ipv4|*|50000|summary\n"
    "apnic|*|ipv6|*|60000|summary\n"
    "apnic|JP|asn|2500|1|19910101|allocated|A91A7381\n"
    "apnic|KH|ipv4|1.0.0.0|768|20110412|allocated|A92E1062\n"  // 3 x 256: no CIDR block
    "apnic|JP|ipv6|2001:200::|32|19990813|allocated|A91A7381\n"
    "apnic|CN|ipv6|240e::|20|20131015|allocated|A9257591|e-stats\n"
    "apnic||ipv4|1.0.4.0|256||available|\n"
    "apnic|ZZ|ipv6|2001:300::|32||reserved|\n"
    "apnic|jp|ipv4|1.0.8.0|2048|20110412|assigned|A91A7381\r\n"
    "\n"
    "2|ripencc|1781640000|90000|19830705|20260616|+0200\n"
    "ripencc|*|ipv4|*|40000|summary\n"
    "ripencc|DE|ipv4|2.0.0.0|1048576|20100712|allocated|9e3c1e8f\n"
    "ripencc|DE|ipv6|2a00:1000::|29|20110822|allocated|9e3c1e8f\n"
    // Bad records, each named.
    "ripencc|DE|ipv4|2.16.0.0\n"                                // line 18: too few fields
    "ripencc|DE|ipv5|2.16.0.0|256|20100712|allocated|x\n"       // 19: no such type
    "ripencc|DE|ipv4|2.16.0.x|256|20100712|allocated|x\n"       // 20: no address
    "ripencc|DE|ipv4|2.16.0.0|0|20100712|allocated|x\n"         // 21: no addresses
    "ripencc|DE|ipv4|255.255.255.0|257|20100712|allocated|x\n"  // 22: past the end
    "ripencc|DE|ipv6|2a00:2000::|129|20110822|allocated|x\n"    // 23: no prefix length
    "ripencc|DE|ipv6|2.16.0.0|32|20110822|allocated|x\n"        // 24: IPv4 as IPv6
    "ripencc|DE|ipv4|2.17.0.0|-5|20100712|allocated|x\n";       // 25: no count

struct Read {
    bool done;
    std::string out, err;
};

Read convert(FakeFileSystem &fs, std::optional<bool> ipv6)
{
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    const bool done =
        tarnwell::convertListsToDb(fs, console, {.countryList = "stats.txt", .edition = "registries", .ipv6 = ipv6});
    return {done, out.str(), err.str()};
}

TEST(RegistryStatistics, ToldFromListsByTheirContent)
{
    EXPECT_TRUE(tarnwell::IsRegistryStatistics(kStatistics));
    EXPECT_TRUE(tarnwell::IsRegistryStatistics("\n# only\n2|arin|20260617|1|19700101|20260616|-0400\n"));
    EXPECT_FALSE(tarnwell::IsRegistryStatistics("1.0.0.0,1.0.0.255,AU\n"));
    EXPECT_FALSE(tarnwell::IsRegistryStatistics("start,end,country\n1.0.0.0,1.0.0.255,\"A|B\"\n"));
    EXPECT_FALSE(tarnwell::IsRegistryStatistics(""));
}

TEST(RegistryStatistics, EachFamilyBuildsItsDatabase)
{
    FakeFileSystem fs;
    fs.files = {{"stats.txt", kStatistics}};
    const Read six = convert(fs, std::nullopt);  // IPv6 unless told
    ASSERT_TRUE(six.done) << six.err;
    {
        const IpdbAnswers answer(fs.files.at("Sixlode.db"));
        ASSERT_TRUE(answer.valid());
        EXPECT_EQ(answer("2001:200::1"), "日本|");
        EXPECT_EQ(answer("2001:200:ffff:ffff::1"), "日本|");
        EXPECT_EQ(answer("2001:201::"), "未知数据|");
        EXPECT_EQ(answer("240e::1"), "中国|");
        EXPECT_EQ(answer("240e:fff:ffff:ffff::"), "中国|");
        EXPECT_EQ(answer("240e:1000::"), "未知数据|");
        EXPECT_EQ(answer("2001:300::1"), "未知数据|");  // reserved
        EXPECT_EQ(answer("2a00:1007:ffff:ffff::"), "德国|");
        EXPECT_EQ(answer("2a00:1008::"), "未知数据|");
    }
    const Read four = convert(fs, false);
    ASSERT_TRUE(four.done) << four.err;
    const IpdbAnswers answer(fs.files.at("QQWry.db"));
    ASSERT_TRUE(answer.valid());
    EXPECT_EQ(answer("1.0.0.0"), "柬埔寨|");
    EXPECT_EQ(answer("1.0.2.255"), "柬埔寨|");  // the count's last address
    EXPECT_EQ(answer("1.0.3.0"), "未知数据|");
    EXPECT_EQ(answer("1.0.4.1"), "未知数据|");  // available
    EXPECT_EQ(answer("1.0.8.0"), "日本|");
    EXPECT_EQ(answer("1.0.15.255"), "日本|");
    EXPECT_EQ(answer("2.15.255.255"), "德国|");
    EXPECT_EQ(answer("2.16.0.0"), "未知数据|");

    // Bad records are named by file and line in either family's run; the
    // other family's lines are no fault.
    for (const std::string &err : {six.err, four.err}) {
        for (const char *warning : {
                 "stats.txt line 18: fewer than the seven fields registry|cc|type|start|value|date|status; line "
                 "skipped",
                 "stats.txt line 19: \"ipv5\" is no type of record (asn, ipv4, ipv6); line skipped",
             })
            EXPECT_NE(err.find(warning), std::string::npos) << warning << "\n" << err;
    }
    for (const char *warning : {
             "stats.txt line 20: \"2.16.0.x\" is not an IPv4 address; line skipped",
             "stats.txt line 21: \"0\" is no count of addresses from 2.16.0.0; line skipped",
             "stats.txt line 22: \"257\" is no count of addresses from 255.255.255.0; line skipped",
             "stats.txt line 25: \"-5\" is no count of addresses from 2.17.0.0; line skipped",
         })
        EXPECT_NE(four.err.find(warning), std::string::npos) << warning << "\n" << four.err;
    for (const char *warning : {
             "stats.txt line 23: \"129\" is no prefix length; line skipped",
             "stats.txt line 24: \"2.16.0.0\" is not an IPv6 address; line skipped",
         })
        EXPECT_NE(six.err.find(warning), std::string::npos) << warning << "\n" << six.err;
    EXPECT_EQ(six.err.find("line 20"), std::string::npos) << six.err;
    EXPECT_EQ(four.err.find("line 23"), std::string::npos) << four.err;
}

TEST(RegistryStatistics, WrittenBackAsTheCountryListOfEachFamily)
{
    FakeFileSystem fs;
    fs.files = {{"stats.txt", kStatistics}};
    std::ostringstream out, err;
    tarnwell::Console console{out, err};
    ASSERT_TRUE(tarnwell::convertListToRanges(fs, console, {"stats.txt", "c4.csv", false})) << err.str();
    ASSERT_TRUE(tarnwell::convertListToRanges(fs, console, {"stats.txt", "c6.csv", std::nullopt})) << err.str();
    // Codes as written (jp too), in the file's order; the bad records are
    // warned about as in a build and left out.
    EXPECT_EQ(fs.files.at("c4.csv"), "1.0.0.0,1.0.2.255,KH\n1.0.8.0,1.0.15.255,jp\n2.0.0.0,2.15.255.255,DE\n");
    EXPECT_EQ(fs.files.at("c6.csv"),
              "2001:200::,2001:200:ffff:ffff:ffff:ffff:ffff:ffff,JP\n"
              "240e::,240e:fff:ffff:ffff:ffff:ffff:ffff:ffff,CN\n"
              "2a00:1000::,2a00:1007:ffff:ffff:ffff:ffff:ffff:ffff,DE\n");
    EXPECT_NE(err.str().find("stats.txt line 20: \"2.16.0.x\" is not an IPv4 address; line skipped"), std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("c4.csv: 3 ranges"), std::string::npos) << out.str();

    // Each list written back builds the database the statistics file builds.
    for (const auto &[list, ipv6] : {std::pair{"c4.csv", false}, std::pair{"c6.csv", true}}) {
        SCOPED_TRACE(list);
        std::ostringstream ignored;
        tarnwell::Console quiet{ignored, ignored};
        const char *output = ipv6 ? "Sixlode.db" : "QQWry.db";
        ASSERT_TRUE(tarnwell::convertListsToDb(
            fs, quiet, {.countryList = "stats.txt", .output = "from-stats.db", .edition = "e", .ipv6 = ipv6}));
        ASSERT_TRUE(tarnwell::convertListsToDb(fs, quiet,
                                               {.countryList = list, .output = output, .edition = "e", .ipv6 = ipv6}));
        EXPECT_EQ(fs.files.at(output), fs.files.at("from-stats.db"));
    }
}

TEST(RegistryStatistics, ABlockTwoRegistriesNameAnswersOnce)
{
    // In the joined files, a narrower block answers inside a wider one, and
    // of two records of one block the earlier file's.
    FakeFileSystem fs;
    fs.files = {{"stats.txt",
                 "2|apnic|20260617|2|19830613|20260616|+1000\n"
                 "apnic|AU|ipv4|10.0.0.0|1024|20110811|allocated\n"
                 "apnic|AU|ipv4|1.2.3.0|256|20110811|allocated\n"
                 "2|ripencc|20260617|2|19830705|20260616|+0200\n"
                 "ripencc|NL|ipv4|10.0.1.0|256|20100712|allocated\n"
                 "ripencc|NL|ipv4|1.2.3.0|256|20100712|allocated\n"}};
    const Read four = convert(fs, false);
    ASSERT_TRUE(four.done) << four.err;
    const IpdbAnswers answer(fs.files.at("QQWry.db"));
    ASSERT_TRUE(answer.valid());
    EXPECT_EQ(answer("10.0.0.255"), "澳大利亚|");
    EXPECT_EQ(answer("10.0.1.0"), "荷兰|");
    EXPECT_EQ(answer("10.0.2.0"), "澳大利亚|");
    EXPECT_EQ(answer("1.2.3.4"), "澳大利亚|");
}

TEST(RegistryStatistics, AFileWithoutBlocksOfTheFamilyFails)
{
    FakeFileSystem fs;
    fs.files = {{"stats.txt",
                 "2|afrinic|20260617|2|19700101|20260616|+0000\n"
                 "afrinic|ZA|ipv4|41.0.0.0|65536|20070613|allocated|F36B9F4B\n"}};
    const Read six = convert(fs, std::nullopt);
    EXPECT_FALSE(six.done);
    EXPECT_NE(six.err.find("stats.txt holds no range that can be read"), std::string::npos) << six.err;
}

}  // namespace
