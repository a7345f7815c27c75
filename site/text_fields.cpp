#include "text_fields.h"

#include <cstdint>
#include <cstdio>

namespace site {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at, char32_t &code)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

bool IsControl(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

// Line and paragraph separators, and the marks that make a terminal show a
// line's characters in another order than they are written.
bool BreaksOrReordersLine(char32_t code)
{
    return code == 0x2028 || code == 0x2029 || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string_view Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string LfLineBreaks(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\r')
            lines += text[at];
        else if (at + 1 == text.size() || text[at + 1] != '\n')
            lines += '\n';
    }
    return lines;
}

bool IsCleanUtf8(std::string_view text, bool allowLineBreaks)
{
    for (std::size_t at = 0; at < text.size();) {
        char32_t code;
        const std::size_t length = SequenceLength(text, at, code);
        if (length == 0)
            return false;
        const bool lineBreak = code == '\r' || code == '\n' || code == '\t';
        if (IsControl(code) && !(allowLineBreaks && lineBreak))
            return false;
        at += length;
    }
    return true;
}

std::string ControlsEscaped(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    const auto hex = [&](const char *form, unsigned value) {
        char written[16];
        std::snprintf(written, sizeof written, form, value);
        escaped += written;
    };
    for (std::size_t at = 0; at < text.size();) {
        char32_t code;
        const std::size_t length = SequenceLength(text, at, code);
        if (length == 0) {
            hex("\\x%02X", static_cast<std::uint8_t>(text[at]));
            ++at;
            continue;
        }
        if (code == '\\')
            escaped += "\\\\";
        else if (code == '\t')
            escaped += "\\t";
        else if (code == '\r')
            escaped += "\\r";
        else if (code == '\n')
            escaped += "\\n";
        else if (code < 0x80 && IsControl(code))
            hex("\\x%02X", static_cast<unsigned>(code));
        else if (IsControl(code) || BreaksOrReordersLine(code))
            hex("\\u%04X", static_cast<unsigned>(code));
        else
            escaped.append(text.substr(at, length));
        at += length;
    }
    return escaped;
}

std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char byte : text)
        if ((static_cast<std::uint8_t>(byte) & 0xC0) != 0x80)
            ++count;
    return count;
}

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code;
        const std::size_t length = SequenceLength(bytes, at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ValidUtf8(std::string_view bytes)
{
    std::string valid;
    valid.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code;
        const std::size_t length = SequenceLength(bytes, at, code);
        if (length == 0) {
            valid += kReplacement;
            ++at;
        } else {
            valid.append(bytes.substr(at, length));
            at += length;
        }
    }
    return valid;
}

std::string Utf8FromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

}  // namespace site
