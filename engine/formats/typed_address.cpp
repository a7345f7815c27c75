#include "typed_address.h"

#include "codepage.h"
#include "wide_text.h"

namespace tarnwell {
namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0' || c == u'\u3000';
}

// The ASCII form of one typed character, or 0 for one that has none here.
char folded(char16_t c)
{
    if (c >= u'\uFF01' && c <= u'\uFF5E')  // the full-width forms of ASCII
        c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    else if (c == u'\u3002' || c == u'\uFF61')  // the ideographic full stops
        c = u'.';
    const bool kept = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
                      c == u':' || c == u'/' || c == u'[' || c == u']';
    return kept ? static_cast<char>(c) : 0;
}

}  // namespace

std::optional<std::string> FoldTypedAddress(std::u16string_view typed)
{
    while (!typed.empty() && isBlank(typed.front()))
        typed.remove_prefix(1);
    while (!typed.empty() && isBlank(typed.back()))
        typed.remove_suffix(1);
    std::string text;
    text.reserve(typed.size());
    for (const char16_t c : typed) {
        const char ascii = folded(c);
        if (ascii == 0)
            return std::nullopt;
        text.push_back(ascii);
    }
    // Only an IPv6 address is written in brackets, as in a URL.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']' && text.find(':') != std::string::npos)
        text = text.substr(1, text.size() - 2);
    if (text.empty() || text.find_first_of("[]") != std::string::npos)
        return std::nullopt;
    return text;
}

std::optional<std::string> FoldTypedAddressUtf8(std::string_view typed)
{
    if (typed.size() > 1024)  // no box holds an address this long
        return std::nullopt;
    const int units = multiByteToWide(CP_UTF8, typed.data(), static_cast<int>(typed.size()), nullptr, 0);
    WideString wide(units > 0 ? static_cast<std::size_t>(units) : 0, 0);
    if (units > 0)
        multiByteToWide(CP_UTF8, typed.data(), static_cast<int>(typed.size()), wide.data(), units);
    if (wide.find(u'\uFFFD') != WideString::npos)
        return std::nullopt;
    return FoldTypedAddress(std::u16string_view(reinterpret_cast<const char16_t *>(wide.data()), wide.size()));
}

}  // namespace tarnwell
