// One name per country, the one the IPv4 data uses. The codes whose name
// changed when the table came to follow the IPv4 data, with the name before,
// the name now and why: a name the table stops giving must not come back.
#include "country_names.h"

#include <gtest/gtest.h>

namespace {

struct Change {
    const char *code;
    const char *before;  // empty: the code was kept as written
    const char *now;
    const char *why;
};

constexpr Change kChanges[] = {
    {"BO", "波利维亚", "玻利维亚", "misspelt; the IPv4 data's name"},
    {"BW", "博兹瓦那", "博茨瓦纳", "Taiwan form; the IPv4 data's name"},
    {"GT", "瓜地马拉", "危地马拉", "Taiwan form; the IPv4 data's name"},
    {"KG", "吉尔吉斯坦", "吉尔吉斯斯坦", "misspelt; the IPv4 data's name"},
    {"KH", "柬埔塞", "柬埔寨", "misspelt; the IPv4 data's name"},
    {"MT", "马尔他", "马耳他", "Taiwan form; the IPv4 data's name"},
    {"PF", "法属玻利尼西亚", "法属波利尼西亚", "misspelt; the IPv4 data's name"},
    {"SM", "圣马力诺市", "圣马力诺", "named the city; the IPv4 data's name"},
    {"VA", "梵地冈", "梵蒂冈", "Taiwan form; the IPv4 data's name"},
    {"TT", "特里尼达和多巴哥", "特立尼达和多巴哥", "the IPv4 data's usual form"},
    {"LC", "圣路西亚", "圣卢西亚", "the IPv4 data's usual form"},
    {"MS", "蒙塞拉特岛", "蒙特塞拉特岛", "the IPv4 data's usual form"},
    {"IM", "曼岛", "马恩岛", "the IPv4 data's usual form"},
    {"CG", "刚果", "刚果共和国", "the IPv4 data's name, told apart from CD"},
    {"DO", "多米尼加共和国", "多米尼加", "the IPv4 data's name"},
    {"FK", "福克兰群岛(马尔维纳斯)", "福克兰群岛", "the IPv4 data's name"},
    {"FM", "密克罗尼西亚", "密克罗尼西亚联邦", "the IPv4 data's name"},
    {"BQ", "博奈尔、圣尤斯特歇斯岛和萨巴", "荷兰加勒比", "the IPv4 data's name"},
    {"PM", "圣皮埃尔和密克隆", "圣皮埃尔和密克隆群岛", "the IPv4 data's name"},
    {"RE", "留尼汪", "留尼汪岛", "the IPv4 data's name"},
    {"WF", "瓦利斯和富图纳", "瓦利斯和富图纳群岛", "the IPv4 data's name"},
    {"TW", "台湾", "台湾省", "the IPv4 data's name"},
    {"GS", "南乔治亚岛和南桑德韦奇岛", "南乔治亚和南桑威奇群岛", "reviewed: the IPv4 data names Brazil there"},
    {"HM", "赫德岛与麦克唐纳群岛", "赫德岛和麦克唐纳群岛", "reviewed: the IPv4 data names Brazil there"},
    {"PN", "皮特克恩", "皮特凯恩群岛", "reviewed: the IPv4 data names Brazil there"},
    {"SH", "圣赫勒拿-阿森松-特里斯坦达库尼亚", "圣赫勒拿", "reviewed: the IPv4 data names Brazil there"},
    {"SJ", "斯瓦尔巴特和扬马延岛", "斯瓦尔巴和扬马延", "reviewed: the IPv4 data names Belgium there"},
    {"TF", "法属南半球领地", "法属南部领地", "reviewed: the IPv4 data names Luxembourg there"},
    {"XK", "", "科索沃", "reviewed: no ISO code; the IPv4 data names Italy there"},
    {"AN", "", "荷属安的列斯", "reviewed: a withdrawn code the lists still use"},
};

TEST(CountryNames, TheCodesWhoseNameChangedAndWhy)
{
    for (const Change &c : kChanges) {
        EXPECT_EQ(tarnwell::ChineseCountryName(c.code), c.now) << c.code << ": " << c.why;
        EXPECT_NE(tarnwell::ChineseCountryName(c.code), c.before) << c.code;
    }
}

TEST(CountryNames, TheUnchangedStayAndCodesAreReadInEitherCase)
{
    const std::pair<const char *, const char *> cases[] = {
        {"CN", "中国"},       {"JP", "日本"}, {"us", "美国"}, {"Hk", "香港"},
        {"MG", "马达加斯加"}, {"XX", ""},     {"J", ""},      {"JPN", ""},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(tarnwell::ChineseCountryName(code), name) << code;
}

}  // namespace
