// An IPDB file from range lists: the country list and the local list joined
// piece by piece, every piece keyed as the format keys its family (IPv4
// addresses, IPv6 /64 prefixes), the gaps between ranges answered as unknown,
// and the edition kept where the engine's report looks for it.
#pragma once

#include "range_list.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwell {

// The answer of addresses that no list names: the engine's own text for an
// address no database knows.
inline constexpr std::string_view kUnknownText = "\xE6\x9C\xAA\xE7\x9F\xA5\xE6\x95\xB0\xE6\x8D\xAE";  // 未知数据

// Local texts that read otherwise inside one country: the operators' Chinese
// names, which stand for the networks' names where the country is China.
struct CountryLocalTexts {
    uint32_t countryText = 0;                         // the country list's number of the country's text
    std::unordered_map<uint32_t, std::string> local;  // a local list's text number to the text it reads there
};

struct ListDatabaseSummary {
    uint64_t pieces = 0;          // pieces of the joined lists
    uint64_t countryOnly = 0;     // pieces the local list does not name
    uint64_t localOnly = 0;       // pieces the country list does not name
    uint64_t shadowed = 0;        // pieces left inside a /64 that an earlier piece answers for
    uint64_t entries = 0;         // index entries written
    uint64_t countryEntries = 0;  // entries that answer the country of the CountryLocalTexts
    uint64_t renamedEntries = 0;  // and of them, those whose local text reads otherwise there
};

// `local` and `inCountry` may be null. The edition is the version text and also the country
// text of the address just below the top of the family's space. False, with
// `error` set, when the records outgrow the file's 4-byte offsets.
bool BuildListDatabase(const RangeList &country, const RangeList *local, const CountryLocalTexts *inCountry,
                       std::string_view edition, std::vector<uint8_t> &file, ListDatabaseSummary &summary,
                       std::string &error);

}  // namespace tarnwell
