// Chinese names of the ISO 3166-1 countries, by their two-letter codes: the
// country text the engine's users expect, where range lists carry only codes.
#pragma once

#include <string_view>

namespace tarnwell {

// The UTF-8 name for a two-letter code (either case), or an empty view for a
// text that is no code the table knows.
std::string_view ChineseCountryName(std::string_view code);

// The two-letter code of the country a place text of the IPv4 data names by
// its first words: a country's Chinese name ("美国加利福尼亚州" gives US, the
// longest name that fits), or a province, municipality or region of China
// ("江苏省南京市", "广西南宁市" give CN). Empty for a text that begins with
// none: a region of the world (亚太地区, 欧洲), a special block's words.
std::string_view CountryCodeOfPlace(std::string_view text);

}  // namespace tarnwell
