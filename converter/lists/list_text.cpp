/*
 * Settles the encoding of a list and brings its texts into a form that can be stored.
 * DecideEncoding lets the lines of the whole file vote; each line can then be tested in the chosen
 * encoding with IsWellFormed and converted with Reencode. The functions share no state, and only
 * BlankControlCharacters changes the text it is given.
 */
#include "list_text.h"

#include "codepage.h"
#include "csv_reader.h"

#include <algorithm>
#include <cstring>

namespace tarnwell {

// One byte replaces one byte, so lengths stay as they are. The bytes concerned are never part of a
// longer UTF-8 or GB18030 character, so it may run before or after a conversion.
bool BlankControlCharacters(std::string &text)
{
    bool changed = false;
    for (char &c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = ' ';
            changed = true;
        }
    }
    return changed;
}

// Decodes each character to check its value as well as its byte pattern: E6 9C AA gives 0x06, then
// 0x19C, then 0x672A. Empty text is well-formed.
bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        uint32_t value;
        // C0 and C1 are left out because they could only begin overlong forms, and leads from F5
        // up would pass U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop, which reads up to `length` bytes from `i`. `i` is below the
        // size here, so the subtraction cannot wrap.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

namespace {

// Eight bytes at a step: every line of a list passes here, most of them ASCII.
bool isAscii(std::string_view text)
{
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        // Copied because the text may start at any address. The mask tests the top bit of all
        // eight bytes, so byte order does not matter.
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080)
            return false;
    }
    return std::ranges::all_of(text.substr(i), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

TextEncoding DecideEncoding(std::string_view bytes)
{
    TextLines lines(bytes);
    std::string_view line;
    uint64_t number;
    uint64_t beyondAscii = 0, utf8 = 0;
    while (lines.next(line, number)) {
        if (isAscii(line))
            continue;
        ++beyondAscii;
        if (IsUtf8(line))
            ++utf8;
    }
    // A tie goes to UTF-8: 2 good lines of 4 keep it, 1 of 3 does not. A file that is all ASCII
    // compares 0 with 0 and is UTF-8 too.
    return 2 * utf8 >= beyondAscii ? TextEncoding::Utf8 : TextEncoding::Gb18030;
}

std::string NotWellFormed(TextEncoding encoding)
{
    return std::string("the line is not valid ") + (encoding == TextEncoding::Utf8 ? "UTF-8" : "GB18030") +
           ", the encoding of this file";
}

bool IsWellFormed(TextEncoding encoding, std::string_view text)
{
    if (isAscii(text))
        return true;
    if (encoding == TextEncoding::Utf8)
        return IsUtf8(text);
    // GB18030 maps every code to a character of its own, so a text is
    // well-formed exactly when it comes back from a round trip unchanged: a
    // byte that is not GB18030 becomes U+FFFD, written back differently.
    return Reencode(CP_UTF8, CP_GB18030, Reencode(CP_GB18030, CP_UTF8, text)) == text;
}

// Goes through UTF-16, and each half is called twice: first without a buffer to learn the length,
// then to fill a string of just that size. Lengths pass as int, so a text must fit one.
std::string Reencode(unsigned from, unsigned to, std::string_view text)
{
    if (text.empty())
        return {};
    const int units = multiByteToWide(from, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    multiByteToWide(from, text.data(), static_cast<int>(text.size()), reinterpret_cast<tw_wchar_t *>(wide.data()),
                    units);
    const int bytes = wideToMultiByte(to, reinterpret_cast<const tw_wchar_t *>(wide.data()), units, nullptr, 0);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    wideToMultiByte(to, reinterpret_cast<const tw_wchar_t *>(wide.data()), units, result.data(), bytes);
    return result;
}

}  // namespace tarnwell
