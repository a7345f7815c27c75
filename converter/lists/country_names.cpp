/*
 * Translates between country codes and Chinese names through one table sorted by code. A code is
 * found by binary search, while a place text has to be compared with every row, because the table
 * is not ordered by name. Provinces are tried only after no country name fits.
 */
#include "country_names.h"

#include "country_names_table.h"

#include <algorithm>
#include <cctype>

namespace tarnwell {

std::string_view ChineseCountryName(std::string_view code)
{
    if (code.size() != 2 || !std::isalpha(static_cast<unsigned char>(code[0])) ||
        !std::isalpha(static_cast<unsigned char>(code[1])))
        return {};
    // Folding to upper case lets "us" and "US" find the same row, and the closing zero ends the
    // string that the search reads from the key.
    const char key[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))),
                         static_cast<char>(std::toupper(static_cast<unsigned char>(code[1]))), 0};
    const auto found =
        std::lower_bound(kCountryNames.begin(), kCountryNames.end(), std::string_view(key),
                         [](const CountryName &row, std::string_view k) { return std::string_view(row.code) < k; });
    // lower_bound stops at the first row not below the key, so an unknown code lands on a
    // neighbouring row or the end.
    if (found == kCountryNames.end() || std::string_view(found->code) != key)
        return {};
    return found->name;
}

namespace {

// The IPv4 data writes a place in China from its province, without the
// country's name.
constexpr std::string_view kChineseProvinces[] = {
    "北京", "天津", "上海", "重庆", "河北",   "山西", "辽宁", "吉林", "黑龙江", "江苏", "浙江",
    "安徽", "福建", "江西", "山东", "河南",   "湖北", "湖南", "广东", "海南",   "四川", "贵州",
    "云南", "陕西", "甘肃", "青海", "内蒙古", "广西", "西藏", "宁夏", "新疆",
};

}  // namespace

std::string_view CountryCodeOfPlace(std::string_view text)
{
    std::string_view code;
    std::size_t longest = 0;
    for (const CountryName &row : kCountryNames) {
        const std::string_view name = row.name;
        // When one country's name begins another's, both fit the text; comparing lengths makes the
        // longer one win whatever the row order.
        if (name.size() > longest && text.starts_with(name)) {
            code = row.code;
            longest = name.size();
        }
    }
    if (!code.empty())
        return code;
    for (const std::string_view province : kChineseProvinces)
        if (text.starts_with(province))
            return "CN";
    return {};
}

}  // namespace tarnwell
