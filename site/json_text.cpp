#include "json_text.h"

#include "text_fields.h"

#include <cstdio>

namespace site {

std::string JsonString(std::string_view text)
{
    const std::string valid = ValidUtf8(text);
    std::string json = "\"";
    for (const char byte : valid) {
        const auto code = static_cast<unsigned char>(byte);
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
        default:
            // Markup characters too, so that the text is inert should a
            // page ever embed the answer.
            if (code < 0x20 || code == 0x7F || byte == '<' || byte == '>' || byte == '&') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
                json += escaped;
            } else {
                json += byte;
            }
        }
    }
    return json + "\"";
}

std::string AnswerJson(const Answer &answer)
{
    return "{\"ip\":" + JsonString(AddressText(answer.address)) +
           ",\"family\":" + JsonString(answer.address.family == Family::V4 ? "IPv4" : "IPv6") +
           ",\"country\":" + JsonString(answer.country) + ",\"local\":" + JsonString(answer.local) +
           ",\"found\":" + (answer.found ? "true" : "false") + "}\n";
}

std::string ErrorJson(std::string_view message)
{
    return "{\"error\":" + JsonString(message) + "}\n";
}

}  // namespace site
