#include "json_text.h"

#include "address_writer.h"
#include "text_fields.h"

#include <cstdio>

namespace site {

namespace {

// `text` as a JSON string, quotes included, added to `json`: runs of bytes
// that need no escape are copied whole.
void AppendJsonString(std::string &json, std::string_view text)
{
    // Nearly every text is valid already, and is read in place.
    if (!IsUtf8(text))
        return AppendJsonString(json, ValidUtf8(text));
    json += '"';
    std::size_t plain = 0;  // where the bytes not yet copied begin
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        const auto code = static_cast<unsigned char>(byte);
        // Markup characters too, so that the text is inert should a page
        // ever embed the answer.
        if (code >= 0x20 && code != 0x7F && byte != '"' && byte != '\\' && byte != '<' && byte != '>' && byte != '&')
            continue;
        json.append(text.substr(plain, at - plain));
        plain = at + 1;
        switch (byte) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default: {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
            json += escaped;
        }
        }
    }
    json.append(text.substr(plain));
    json += '"';
}

// `,"name":` and the text as a JSON string, or null where it is empty: a
// field the texts do not give is null, so every answer has the same keys.
void AppendField(std::string &json, std::string_view name, std::string_view text)
{
    json.append(",\"").append(name).append("\":");
    if (text.empty())
        json += "null";
    else
        AppendJsonString(json, text);
}

void AppendFields(std::string &json, const tarnwell::AnswerFields &fields)
{
    AppendField(json, "country_code", fields.countryIso);
    AppendField(json, "country_name", fields.country.zh);
    AppendField(json, "continent_code", fields.continentCode);
    AppendField(json, "province", fields.subdivision.zh);
    AppendField(json, "province_code", fields.subdivisionIso);
    AppendField(json, "city", fields.city);
    AppendField(json, "operator", fields.operatorName);
    json += ",\"asn\":";
    json += fields.asNumber != 0 ? std::to_string(fields.asNumber) : "null";
    AppendField(json, "as_name", fields.asNumber != 0 ? std::string_view(fields.asName) : std::string_view());
}

}  // namespace

std::string JsonString(std::string_view text)
{
    std::string json;
    AppendJsonString(json, text);
    return json;
}

std::string TextsJson(std::string_view country, std::string_view local, const tarnwell::AnswerFields &fields)
{
    constexpr std::size_t kTypical = 320;
    std::string json;
    json.reserve(kTypical);
    json += ",\"country\":";
    AppendJsonString(json, country);
    json += ",\"local\":";
    AppendJsonString(json, local);
    AppendFields(json, fields);
    return json;
}

std::string AnswerJson(const Answer &answer)
{
    // One buffer for the whole answer: it is built for every /json request.
    constexpr std::size_t kAddressPart = 64;
    std::string json;
    json.reserve(kAddressPart + answer.read->json.size());
    json += "{\"ip\":";
    AppendJsonString(json, tarnwell::AddressText(answer.address));
    json += answer.address.ipv6() ? ",\"family\":\"IPv6\"" : ",\"family\":\"IPv4\"";
    json += answer.read->json;
    json += answer.found ? ",\"found\":true}\n" : ",\"found\":false}\n";
    return json;
}

std::string ErrorJson(std::string_view message)
{
    return "{\"error\":" + JsonString(message) + "}\n";
}

}  // namespace site
