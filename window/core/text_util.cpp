#include "text_util.h"

#include <iterator>

namespace ostrel {

std::u16string_view Trimmed(std::u16string_view text)
{
    constexpr std::u16string_view blanks = u" \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::u16string Shortened(std::u16string_view text, bool more)
{
    constexpr std::size_t shown = 64;
    std::u16string part(text.substr(0, shown));
    if (more || text.size() > shown)
        part += u"…";
    return part;
}

std::u16string OnOneLine(std::u16string_view pasted)
{
    std::u16string line;
    line.reserve(pasted.size());
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        const char16_t c = pasted[i];
        if (c == u'\r' && i + 1 < pasted.size() && pasted[i + 1] == u'\n')
            continue;
        line += (c == u'\r' || c == u'\n') ? u' ' : c;
    }
    return line;
}

std::u16string Decimal(std::uint64_t value)
{
    char16_t digits[20];
    std::size_t first = sizeof digits / sizeof digits[0];
    do {
        digits[--first] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return std::u16string(digits + first, std::end(digits));
}

std::u16string Decimal(std::int64_t value)
{
    if (value >= 0)
        return Decimal(static_cast<std::uint64_t>(value));
    // Negated in unsigned arithmetic, where the lowest value has a magnitude too.
    std::u16string text(1, u'-');
    text += Decimal(std::uint64_t(0) - static_cast<std::uint64_t>(value));
    return text;
}

}  // namespace ostrel
