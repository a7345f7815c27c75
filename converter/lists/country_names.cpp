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
    const char key[3] = {static_cast<char>(std::toupper(static_cast<unsigned char>(code[0]))),
                         static_cast<char>(std::toupper(static_cast<unsigned char>(code[1]))), 0};
    const auto found =
        std::lower_bound(kCountryNames.begin(), kCountryNames.end(), std::string_view(key),
                         [](const CountryName &row, std::string_view k) { return std::string_view(row.code) < k; });
    if (found == kCountryNames.end() || std::string_view(found->code) != key)
        return {};
    return found->name;
}

}  // namespace tarnwell
