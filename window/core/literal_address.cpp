#include "literal_address.h"

namespace ostrel {
namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isDottedQuad(std::u16string_view text)
{
    int parts = 0;
    int digits = 0;
    int value = 0;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            // "0" is a number; "00" and "01" are not written by anyone.
            if (digits > 0 && value == 0)
                return false;
            value = value * 10 + (c - u'0');
            if (value > 255)
                return false;
            if (digits++ == 0 && ++parts > 4)
                return false;
        } else if (c == u'.' && digits > 0 && parts < 4) {
            digits = 0;
            value = 0;
        } else {
            return false;
        }
    }
    return parts == 4 && digits > 0;
}

// Eight groups of up to four hexadecimal digits, one "::" standing for one
// or more zero groups, and a dotted quad in place of the last two groups.
bool isIpv6Text(std::u16string_view text)
{
    constexpr int groupsInAll = 8;
    std::size_t at = 0;
    // A leading colon must open a "::".
    if (!text.empty() && text[0] == u':') {
        if (text.size() < 2 || text[1] != u':')
            return false;
        at = 1;
    }
    int groups = 0;
    bool pair = false;
    int digits = 0;
    std::size_t token = at;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (hexDigit(c) >= 0) {
            if (++digits > 4)
                return false;
            continue;
        }
        if (c == u':') {
            token = at + 1;
            if (digits == 0) {
                if (pair)
                    return false;
                pair = true;
                continue;
            }
            // A group may not end the text with its colon.
            if (token == text.size() || ++groups > groupsInAll)
                return false;
            digits = 0;
            continue;
        }
        if (c == u'.') {
            if (groups + 2 > groupsInAll || !isDottedQuad(text.substr(token)))
                return false;
            groups += 2;
            digits = 0;
            break;
        }
        return false;
    }
    if (digits > 0 && ++groups > groupsInAll)
        return false;
    // "::" stands for at least one group.
    return pair ? groups < groupsInAll : groups == groupsInAll;
}

}  // namespace

bool IsLiteralAddress(std::u16string_view text)
{
    return isDottedQuad(text) || isIpv6Text(text);
}

}  // namespace ostrel
