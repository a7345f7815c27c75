// The table behind ChineseCountryName, which converter/lists/tools/gen_country_names.py
// writes into country_names_table.cpp from Debian's iso-codes.
#pragma once

#include <span>

namespace tarnwell {

struct CountryName {
    char code[3];
    const char *name;  // UTF-8
};

// Sorted by code.
extern const std::span<const CountryName> kCountryNames;

}  // namespace tarnwell
