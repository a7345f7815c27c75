// Structured fields of a Tarnwell answer: the country with its ISO 3166
// code, the province of China with its ISO 3166-2 code, the city, the
// operator and the AS, read from the answer's two texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

struct PlaceName {
    std::string zh;  // UTF-8
    std::string en;  // empty where not known
};

struct AnswerFields {
    std::string countryIso;     // ISO 3166-1 alpha-2 ("CN"), empty when the texts name no country
    PlaceName country;          // zh as the converter names the country everywhere ("美国", "台湾省")
    std::string continentCode;  // "AS", "EU", "NA", "SA", "AF", "OC", "AN", empty when not known
    PlaceName continent;
    std::string subdivisionIso;  // ISO 3166-2 ("CN-JS"), empty where none
    PlaceName subdivision;       // zh as iso-codes writes it ("江苏省"), en without the type ("Jiangsu")
    std::string city;            // as the text writes it ("南京市"), empty when none
    std::string operatorName;  // as the text writes it ("电信", "联通", "移动", "教育网", ...), empty when none
    uint32_t asNumber = 0;     // 0 when the answer carries none
    std::string asName;        // the AS name as the answer gives it
    std::string countryText;   // the exact two texts, UTF-8
    std::string localText;
};

// The fields of one answer. `database` is the DB_* bit of tarnwell.h of the
// database that answered: QQWry.db and QQWry.dat answers are QQWry.dat-style
// texts ("江苏省南京市" / "电信"), Sixlode.db answers list texts ("中国" /
// "电信 AS4134", "美国" / "AS13335 Cloudflare, Inc."), which QQWry.db also
// carries where the range lists refreshed it; MyIP.dbf answers are the
// user's own texts, read as QQWry.dat's. Placeholders (CZ88.NET), regions of
// the world (亚太地区, 欧洲) and the special blocks' words (局域网,
// 本机地址, IANA保留地址) name no country and no operator; a region may
// name a continent.
AnswerFields ReadAnswerFields(std::string_view countryText, std::string_view localText, uint32_t database);

}  // namespace tarnwell
