// Chinese names of the ISO 3166-1 countries, by their two-letter codes: the
// country text the engine's users expect, where range lists carry only codes.
#pragma once

#include <string_view>

namespace tarnwell {

// The UTF-8 name for a two-letter code (either case), or an empty view for a
// text that is no code the table knows.
std::string_view ChineseCountryName(std::string_view code);

}  // namespace tarnwell
