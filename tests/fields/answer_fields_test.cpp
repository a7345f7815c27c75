// The fields read from answers as the shipped databases write them: QQWry.dat's
// place and network texts, the range lists' texts with their AS numbers, the
// placeholders, regions and special blocks that name nobody, and Taiwan, Hong
// Kong and Macau as places of their own.
#include "answer_fields.h"
#include "country_names_table.h"
#include "tarnwell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One line a case: country code, names, continent, province with its code and
// names, city, operator, AS number and name.
std::string summary(const tarnwell::AnswerFields &f)
{
    return f.countryIso + "|" + f.country.zh + "|" + f.country.en + "|" + f.continentCode + "|" + f.subdivisionIso +
           "|" + f.subdivision.zh + "|" + f.subdivision.en + "|" + f.city + "|" + f.operatorName + "|" +
           std::to_string(f.asNumber) + "|" + f.asName;
}

struct Case {
    const char *country;
    const char *local;
    uint32_t database;
    const char *expected;
};

constexpr const char *kNobody = "|||||||||0|";

const Case kCases[] = {
    // QQWry.dat: province and city as the data writes them, with or without the type word.
    {"江苏省南京市", "南京信风网络科技有限公司GreatbitDNS服务器", DB_QQWRY_DAT,
     "CN|中国|China|AS|CN-JS|江苏省|Jiangsu|南京市||0|"},
    {"广西南宁市", "电信", DB_QQWRY_DAT, "CN|中国|China|AS|CN-GX|广西壮族自治区|Guangxi|南宁市|电信|0|"},
    {"宁夏回族自治区银川市", "联通 ", DB_QQWRY_DAT, "CN|中国|China|AS|CN-NX|宁夏回族自治区|Ningxia|银川市|联通|0|"},
    {"内蒙古锡林郭勒盟", " CZ88.NET", DB_QQWRY_DAT, "CN|中国|China|AS|CN-NM|内蒙古自治区|Nei Mongol|锡林郭勒盟||0|"},
    {"新疆阿克苏地区", "移动(全省通用)", DB_QQWRY_DAT,
     "CN|中国|China|AS|CN-XJ|新疆维吾尔自治区|Xinjiang|阿克苏地区|移动|0|"},
    {"湖北省恩施州", "移动/数据上网公共出口", DB_QQWRY_DAT, "CN|中国|China|AS|CN-HB|湖北省|Hubei|恩施州|移动|0|"},
    // The 州 of a city's name is not its suffix.
    {"江苏省苏州市", "电信ADSL", DB_QQWRY_DAT, "CN|中国|China|AS|CN-JS|江苏省|Jiangsu|苏州市|电信|0|"},
    {"浙江省杭州市西湖区", "鹏博士长城宽带", DB_QQWRY_DAT, "CN|中国|China|AS|CN-ZJ|浙江省|Zhejiang|杭州市|鹏博士|0|"},
    // A municipality is its own city, whatever district follows.
    {"北京市海淀区", "联通", DB_QQWRY_DAT, "CN|中国|China|AS|CN-BJ|北京市|Beijing|北京市|联通|0|"},
    {"重庆市", "电信IDC机房", DB_QQWRY_DAT, "CN|中国|China|AS|CN-CQ|重庆市|Chongqing|重庆市|电信|0|"},
    {"福建省", "CZ88.NET", DB_QQWRY_DAT, "CN|中国|China|AS|CN-FJ|福建省|Fujian|||0|"},
    {"江苏省南京理工大学", "教育网", DB_QQWRY_DAT, "CN|中国|China|AS|CN-JS|江苏省|Jiangsu||教育网|0|"},
    {"中国", "教育网", DB_QQWRY_DAT, "CN|中国|China|AS|||||教育网|0|"},
    {"中国江苏省", "", DB_QQWRY_DAT, "CN|中国|China|AS|CN-JS|江苏省|Jiangsu|||0|"},
    // Abroad: the country only, whatever place follows it.
    {"美国", "Microsoft公司", DB_QQWRY_DAT, "US|美国|United States|NA||||||0|"},
    {"美国弗吉尼亚州梅克伦堡县博伊顿", "Microsoft数据中心", DB_QQWRY_DAT, "US|美国|United States|NA||||||0|"},
    {"韩国", "KT电信", DB_QQWRY_DAT, "KR|韩国|South Korea|AS||||||0|"},
    {"刚果民主共和国", "", DB_QQWRY_DAT, "CD|刚果民主共和国|Congo, The Democratic Republic of the|AF||||||0|"},
    {"刚果共和国", "", DB_QQWRY_DAT, "CG|刚果共和国|Congo|AF||||||0|"},
    // Other names of a country come back as the one name the converter gives it.
    {"印尼雅加达", "", DB_QQWRY_DAT, "ID|印度尼西亚|Indonesia|AS||||||0|"},
    {"中华人民共和国", "", DB_QQWRY_DAT, "CN|中国|China|AS||||||0|"},
    // Taiwan, Hong Kong and Macau by their own codes, Taiwan's cities kept.
    {"台湾省台北市", "中华电信", DB_QQWRY_DAT, "TW|台湾省|Taiwan|AS||||台北市|中华电信|0|"},
    {"台湾省彰化县", "远传电信", DB_QQWRY_DAT, "TW|台湾省|Taiwan|AS|||||远传电信|0|"},
    {"香港", "电讯盈科有限公司", DB_QQWRY_DAT, "HK|香港|Hong Kong|AS|||||电讯盈科|0|"},
    {"香港", "AS4515 PCCW", DB_SIXLODE, "HK|香港|Hong Kong|AS||||||4515|PCCW"},
    {"澳门", "澳门电讯", DB_QQWRY_DAT, "MO|澳门|Macao|AS|||||澳门电讯|0|"},
    // Regions name a continent where they lie inside one, never a country.
    {"欧洲", "", DB_QQWRY_DAT, "|||EU||||||0|"},
    {"北美地区", " CZ88.NET", DB_QQWRY_DAT, "|||NA||||||0|"},
    {"非洲地区", "", DB_QQWRY_DAT, "|||AF||||||0|"},
    {"亚太地区", " CZ88.NET", DB_QQWRY_DAT, kNobody},
    {"拉美地区", "", DB_QQWRY_DAT, kNobody},
    // Placeholders and the special blocks' words.
    {" CZ88.NET", " CZ88.NET", DB_QQWRY_DAT, kNobody},
    {"局域网", "对方和您在同一内部网", DB_QQWRY_DAT, kNobody},
    {"本机地址", " CZ88.NET", DB_QQWRY_DAT, kNobody},
    {"IANA保留地址", "用于多点传送", DB_SIXLODE, kNobody},
    {"IANA", "保留地址", DB_QQWRY_DAT, kNobody},
    {"运营商级NAT", "", DB_QQWRY_DAT, kNobody},
    {"本地", "链路", DB_SIXLODE, kNobody},
    {"未知数据", "", DB_SIXLODE, kNobody},
    // The lists' texts: the AS before its name, or behind the operator's Chinese name.
    {"中国", "电信 AS4134", DB_SIXLODE, "CN|中国|China|AS|||||电信|4134|电信"},
    {"中国", "CloudFlare节点 AS13335", DB_SIXLODE, "CN|中国|China|AS||||||13335|CloudFlare节点"},
    {"美国", "AS13335 Cloudflare, Inc.", DB_SIXLODE, "US|美国|United States|NA||||||13335|Cloudflare, Inc."},
    {"日本", "AS2500", DB_SIXLODE, "JP|日本|Japan|AS||||||2500|"},
    {"美国", "AS5650 Frontier Communications", DB_QQWRY_DB,
     "US|美国|United States|NA||||||5650|Frontier Communications"},
    {"美国", "AS4294967296 Too Large", DB_SIXLODE, "US|美国|United States|NA||||||0|"},
    {"美国", "ASUS Cloud", DB_SIXLODE, "US|美国|United States|NA||||||0|"},
    // QQWry.dat and the user's own texts carry no AS numbers.
    {"美国", "AS5650 Frontier Communications", DB_QQWRY_DAT, "US|美国|United States|NA||||||0|"},
    {"江苏省南京市", "电信 AS4134", DB_MYIP_V4, "CN|中国|China|AS|CN-JS|江苏省|Jiangsu|南京市|电信|0|"},
};

TEST(AnswerFields, ReadsEachKindOfText)
{
    for (const Case &c : kCases)
        EXPECT_EQ(summary(tarnwell::ReadAnswerFields(c.country, c.local, c.database)), c.expected)
            << c.country << " / " << c.local;
}

TEST(AnswerFields, KeepsTheTextsAndNamesInBothLanguages)
{
    const auto fields = tarnwell::ReadAnswerFields(" 欧洲地区", " CZ88.NET", DB_QQWRY_DAT);
    EXPECT_EQ(fields.countryText, " 欧洲地区");
    EXPECT_EQ(fields.localText, " CZ88.NET");
    EXPECT_EQ(fields.continent.zh, "欧洲");
    EXPECT_EQ(fields.continent.en, "Europe");
    const auto china = tarnwell::ReadAnswerFields("广东省广州市", "电信", DB_QQWRY_DB);
    EXPECT_EQ(china.continent.zh, "亚洲");
    EXPECT_EQ(china.country.en, "China");
}

// Every name the converter writes for a country reads back as that country,
// with an English name and a continent: no other name or alias takes it over.
TEST(AnswerFields, EveryCountryTheConverterNamesReadsBack)
{
    for (const tarnwell::CountryName &row : tarnwell::kCountryNames) {
        const auto fields = tarnwell::ReadAnswerFields(row.name, "", DB_SIXLODE);
        EXPECT_EQ(fields.countryIso, row.code) << row.name;
        EXPECT_EQ(fields.country.zh, row.name);
        EXPECT_FALSE(fields.country.en.empty()) << row.code;
        EXPECT_EQ(fields.continentCode.size(), 2u) << row.code;
    }
}

}  // namespace
