// QQWry.dat's range list brought up to date from a newer country list, line
// by line: what changes abroad, what stays in China, what a private block
// and the edition line do.
#include "qqwry_refresh.h"
#include "country_names.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

tarnwell::RangeList readList(const std::string &csv, tarnwell::ListRole role)
{
    tarnwell::RangeList list;
    list.fileName = "list.csv";
    std::ostringstream warnings;
    std::string error;
    EXPECT_TRUE(tarnwell::ReadRangeList(csv, role, false, list, warnings, error)) << error;
    return list;
}

TEST(QQWryRefresh, AbroadTakesTheNewerCountryAndChinaKeepsItsPlaces)
{
    tarnwell::RefreshSources sources;
    sources.countries = readList(
        // 1.0.0.0/24 has left Canada for the US; of 2.0.0.0/16 only the upper
        // half is German now; 3.0.0.0/24 has left China, 4.0.0.0/24 mostly not;
        // 10/8 comes with a registry's country, as lists write it; 5.0.0.0/24,
        // a region of the world, is placed; 6.0.0.0/24 came to China.
        "1.0.0.0,1.0.0.255,US\n2.0.0.0,2.0.127.255,FR\n2.0.128.0,2.0.255.255,DE\n3.0.0.0,3.0.0.255,SG\n"
        "4.0.0.0,4.0.0.127,SG\n4.0.0.128,4.0.0.255,CN\n10.0.0.0,10.255.255.255,AU\n5.0.0.0,5.0.0.255,JP\n"
        "6.0.0.0,6.0.0.255,CN\n",
        tarnwell::ListRole::Country);
    sources.ases =
        readList("1.0.0.0,1.0.0.255,64500,New Owner\n6.0.0.0,6.0.0.255,4134,Chinanet\n", tarnwell::ListRole::Local);
    sources.operators = {{"4134", "电信"}};
    sources.edition = "2026-06-17";
    std::string list =
        "STARTIP\tENDIP\tCOUNTRY\tLOCAL\r\n"
        "001.000.000.000\t001.000.000.255\t加拿大\tCZ88.NET\r\n"
        "002.000.000.000\t002.000.255.255\t法国巴黎\t某公司\r\n"
        "003.000.000.000\t003.000.000.255\t广东省深圳市\t电信\r\n"
        "004.000.000.000\t004.000.000.255\t北京市\t联通\r\n"
        "005.000.000.000\t005.000.000.255\t亚太地区\t\r\n"
        "006.000.000.000\t006.000.000.255\t日本\t\r\n"
        "010.000.000.000\t010.255.255.255\t局域网\t对方和您在同一内部网\r\n"
        "255.255.255.000\t255.255.255.255\t纯真网络\t2024年01月17日IP数据\r\n";
    const tarnwell::RefreshSummary summary = tarnwell::RefreshQQWryList(list, sources);
    EXPECT_EQ(list,
              "STARTIP\tENDIP\tCOUNTRY\tLOCAL\r\n"
              "001.000.000.000\t001.000.000.255\t美国\tAS64500 New Owner\r\n"
              "002.000.000.000\t002.000.127.255\t法国巴黎\t某公司\r\n"
              "002.000.128.000\t002.000.255.255\t德国\t\r\n"
              "003.000.000.000\t003.000.000.255\t新加坡\t\r\n"
              "004.000.000.000\t004.000.000.255\t北京市\t联通\r\n"
              "005.000.000.000\t005.000.000.255\t日本\t\r\n"
              "006.000.000.000\t006.000.000.255\t中国\t电信 AS4134\r\n"
              "010.000.000.000\t010.255.255.255\t局域网\t对方和您在同一内部网\r\n"
              "255.255.255.000\t255.255.255.255\t纯真网络\t2024年01月17日IP数据 + 2026-06-17\r\n");
    EXPECT_EQ(summary.ranges, 8u);
    EXPECT_EQ(summary.refreshed, 5u);
    EXPECT_EQ(summary.leftChina, 1u);
}

TEST(QQWryRefresh, PlaceTextsNameTheirCountry)
{
    const std::pair<const char *, const char *> cases[] = {
        {"美国加利福尼亚州圣克拉拉县山景市", "US"},
        {"美属萨摩亚", "AS"},
        {"江苏省南京市", "CN"},
        {"广西南宁市", "CN"},
        {"内蒙古呼和浩特市", "CN"},
        {"中国", "CN"},
        {"香港", "HK"},
        {"台湾省台北市", "TW"},
        {"亚太地区", ""},
        {"局域网", ""},
        {"IANA保留地址", ""},
        {"", ""},
    };
    for (const auto &[text, code] : cases)
        EXPECT_EQ(tarnwell::CountryCodeOfPlace(text), code) << text;
}

}  // namespace
