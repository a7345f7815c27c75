// JSON answers. Every text is written as a JSON string with the escapes it
// needs; bytes that are not UTF-8 become U+FFFD, so the output always parses.
#pragma once

#include "answer.h"

#include <string>
#include <string_view>

namespace site {

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

// ,"country":…,"local":… and the fields, as AnswerJson writes them: what
// the two texts decide.
std::string TextsJson(std::string_view country, std::string_view local, const tarnwell::AnswerFields &fields);

// {"ip", "family", "country", "local", the fields ("country_code",
// "country_name", "continent_code", "province", "province_code", "city",
// "operator", "asn", "as_name": null where the texts give none), "found"}
// and a line end.
std::string AnswerJson(const Answer &answer);

// {"error": message} and a line end.
std::string ErrorJson(std::string_view message);

}  // namespace site
