#include "place_reading.h"

#include "country_names.h"
#include "country_names_table.h"
#include "place_tables.h"
#include "text_words.h"

#include <algorithm>
#include <array>

namespace tarnwell {
namespace {

struct Continent {
    char code[3];
    const char *chinese;
    const char *english;
};

constexpr Continent kContinents[] = {
    {"AF", "非洲", "Africa"},          {"AN", "南极洲", "Antarctica"},    {"AS", "亚洲", "Asia"},
    {"EU", "欧洲", "Europe"},          {"NA", "北美洲", "North America"}, {"OC", "大洋洲", "Oceania"},
    {"SA", "南美洲", "South America"},
};

// The regions of the world the IPv4 data writes where it knows no country.
// Those inside one continent name it; 亚太地区, 拉美地区, 美洲地区 and
// 欧美地区 span more than one and name none, so they are not listed.
struct Region {
    const char *name;
    char continent[3];
};

constexpr Region kRegions[] = {
    {"欧洲", "EU"}, {"欧盟", "EU"}, {"北美地区", "NA"}, {"北美洲", "NA"}, {"南美洲", "SA"}, {"非洲", "AF"},
};

// A prefecture-level place as the IPv4 data writes it behind the province:
// 南京市, 恩施州 (for 恩施土家族苗族自治州), 阿克苏地区, 锡林郭勒盟.
constexpr std::string_view kCitySuffixes[] = {"市", "州", "地区", "盟"};
// The longest prefecture's name, 黔西南布依族苗族自治州, has 11 characters;
// a suffix further in belongs to something else (a university's 城市学院).
constexpr std::size_t kLongestCity = 11;

std::size_t characters(std::string_view text)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string_view cityOf(std::string_view rest)
{
    rest = TrimBlanks(rest);
    std::size_t end = std::string_view::npos;
    for (const std::string_view suffix : kCitySuffixes) {
        // From the second byte on: a city has a name before its suffix.
        const std::size_t at = rest.find(suffix, 1);
        if (at != std::string_view::npos && at + suffix.size() < end)
            end = at + suffix.size();
    }
    if (end == std::string_view::npos)
        return {};
    // 苏州市, 杭州市: the 州 is the name's, the 市 the suffix.
    if (rest.substr(end).starts_with("市") && rest.substr(0, end).ends_with("州"))
        end += std::string_view("市").size();
    const std::string_view city = rest.substr(0, end);
    return characters(city) <= kLongestCity ? city : std::string_view();
}

struct Match {
    std::string_view code;
    std::size_t length = 0;
};

Match countryAtStart(std::string_view text)
{
    Match match;
    if (const CountryName *named = LongestPrefix(kCountryNames, text, [](const CountryName &row) { return row.name; }))
        match = {named->code, std::string_view(named->name).size()};
    if (const CountryAlias *alias =
            LongestPrefix(kCountryAliases, text, [](const CountryAlias &row) { return row.name; });
        alias && std::string_view(alias->name).size() > match.length)
        match = {alias->code, std::string_view(alias->name).size()};
    return match;
}

// A province's name with its type word (江苏省, 广西壮族自治区) or without (江苏, 广西).
const Subdivision *provinceAtStart(std::string_view text, std::size_t &length)
{
    const Subdivision *full =
        LongestPrefix(kChinaSubdivisions, text, [](const Subdivision &row) { return row.chinese; });
    if (full) {
        length = std::string_view(full->chinese).size();
        return full;
    }
    const Subdivision *bare =
        LongestPrefix(kChinaSubdivisions, text, [](const Subdivision &row) { return row.shortName; });
    if (bare)
        length = std::string_view(bare->shortName).size();
    return bare;
}

void setContinent(std::string_view code, AnswerFields &fields)
{
    const auto found = std::ranges::find_if(kContinents, [code](const Continent &c) { return c.code == code; });
    if (found == std::end(kContinents))
        return;
    fields.continentCode = found->code;
    fields.continent = {found->chinese, found->english};
}

void setCountry(std::string_view code, AnswerFields &fields)
{
    fields.countryIso = code;
    fields.country.zh = ChineseCountryName(code);
    const auto facts = std::ranges::lower_bound(kCountryFacts, code, {},
                                                [](const CountryFacts &row) { return std::string_view(row.code); });
    if (facts == kCountryFacts.end() || std::string_view(facts->code) != code)
        return;
    fields.country.en = facts->english;
    setContinent(facts->continent, fields);
}

}  // namespace

void ReadPlace(std::string_view countryText, AnswerFields &fields)
{
    const std::string_view text = TrimBlanks(countryText);
    const Match country = countryAtStart(text);
    std::string_view rest = text.substr(country.length);
    if (country.code.empty() || country.code == "CN") {
        std::size_t length = 0;
        if (const Subdivision *province = provinceAtStart(rest, length)) {
            setCountry("CN", fields);
            fields.subdivisionIso = province->code;
            fields.subdivision = {province->chinese, province->english};
            // A municipality is its own city: 北京市海淀区 is in 北京市.
            if (std::string_view(province->chinese).ends_with("市"))
                fields.city = rest.substr(0, length);
            else
                fields.city = cityOf(rest.substr(length));
            return;
        }
    }
    if (!country.code.empty()) {
        setCountry(country.code, fields);
        // Taiwan's texts name their cities as the mainland's do (台湾省台北市).
        if (country.code == "TW")
            fields.city = cityOf(rest);
        return;
    }
    if (const Region *region = LongestPrefix(std::span<const Region>(kRegions), text,
                                             [](const Region &row) { return std::string_view(row.name); }))
        setContinent(region->continent, fields);
}

}  // namespace tarnwell
