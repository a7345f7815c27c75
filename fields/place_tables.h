// The tables behind the place fields, which fields/tools/gen_place_tables.py
// writes into place_tables.cpp from Debian's iso-codes and tzdata.
#pragma once

#include <span>

namespace tarnwell {

struct CountryFacts {
    char code[3];         // ISO 3166-1 alpha-2
    const char *english;  // UTF-8
    char continent[3];    // AF, AN, AS, EU, NA, OC, SA, or empty
};

// Another Chinese name of a country than the converter's (中华人民共和国, 印尼).
struct CountryAlias {
    const char *name;  // UTF-8
    char code[3];
};

// A province, municipality or autonomous region of China.
struct Subdivision {
    char code[6];           // ISO 3166-2 ("CN-JS")
    const char *chinese;    // "江苏省", "广西壮族自治区"
    const char *shortName;  // the same without its type word: "江苏", "广西"
    const char *english;    // "Jiangsu", "Guangxi"
};

// Sorted by code; the codes are those of the converter's country names.
extern const std::span<const CountryFacts> kCountryFacts;
extern const std::span<const CountryAlias> kCountryAliases;
extern const std::span<const Subdivision> kChinaSubdivisions;

}  // namespace tarnwell
