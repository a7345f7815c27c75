#include "address_text.h"

#include "codepage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <type_traits>

namespace tarnwell {
namespace {

// Every rule here is written once over the character type C (char for ANSI
// text, tw_wchar_t for UTF-16) and instantiated for both forms.

template <typename C>
constexpr unsigned Unit(C c)
{
    return static_cast<std::make_unsigned_t<C>>(c);
}

// The value a character is compared with against an int: ANSI bytes widen as
// signed char, as they do on the target system, and UTF-16 units stay unsigned.
inline int CharValue(char c)
{
    return static_cast<signed char>(c);
}

inline int CharValue(tw_wchar_t c)
{
    return c;
}

template <typename C>
const C *TextEnd(const C *text)
{
    while (*text)
        ++text;
    return text;
}

template <typename C>
const C *FindChar(const C *text, char ch)
{
    for (; *text; ++text)
        if (*text == C(ch))
            return text;
    return nullptr;
}

// The first "::". Looking at p[1] is safe because p[0] is not the terminator.
template <typename C>
const C *FindColonPair(const C *text)
{
    for (; *text; ++text)
        if (text[0] == C(':') && text[1] == C(':'))
            return text;
    return nullptr;
}

template <typename C>
const C *LastOf(const C *start, int ch, const C *end)
{
    while (end > start) {
        --end;
        if (CharValue(*end) == ch)
            return end;
    }
    return nullptr;
}

template <typename C>
std::size_t CountInSet(const C *text, const C *set)
{
    if (!text || !set || !*text || !*set)
        return 0;
    const std::size_t step = TextEnd(set) - set;
    std::size_t count = 0;
    // One character, as the address tests ask: every character is examined.
    if (step == 1) {
        for (; *text; ++text)
            count += *text == *set;
        return count;
    }
    // Walk every character, examining every step-th one, so that a step
    // which would jump over the terminator ends the count at the terminator.
    std::size_t phase = 0;
    for (; *text; ++text) {
        if (phase == 0 && std::find(set, set + step, *text) != set + step)
            ++count;
        if (++phase == step)
            phase = 0;
    }
    return count;
}

// White space as isspace/iswspace see it in the C locale: the space and \t to
// \r. Other locales add characters no address text contains.
constexpr bool IsSpace(unsigned u)
{
    return u == ' ' || (u >= '\t' && u <= '\r');
}

constexpr unsigned DigitValue(unsigned u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    return 36;
}

// An unsigned number as strtoul/wcstoul read it where unsigned long has 32
// bits: white space, an optional sign, "0x" or "0X" in base 16, digits. A
// value too large for 32 bits gives 0xFFFFFFFF whatever the sign; otherwise a
// minus sign negates modulo 2^32 (so "-1" is 0xFFFFFFFF). The host's own
// strtoul has a 64-bit unsigned long and would answer differently. `end`
// receives where the reading stopped: the callers search on for the next
// separator, and nothing read before it can be one.
template <typename C>
uint32_t ReadNumber(const C *p, unsigned base, const C *&end)
{
    constexpr uint64_t kTooLarge = uint64_t{1} << 32;
    while (IsSpace(Unit(*p)))
        ++p;
    const bool negative = *p == C('-');
    if (negative || *p == C('+'))
        ++p;
    if (base == 16 && p[0] == C('0') && (p[1] == C('x') || p[1] == C('X')))
        p += 2;
    uint64_t value = 0;
    for (unsigned digit; (digit = DigitValue(Unit(*p))) < base; ++p)
        value = std::min(value * base + digit, kTooLarge);
    end = p;
    if (value == kTooLarge)
        return UINT32_MAX;
    const auto number = static_cast<uint32_t>(value);
    return negative ? 0u - number : number;
}

template <typename C>
uint32_t ReadNumber(const C *p, unsigned base)
{
    const C *end;
    return ReadNumber(p, base, end);
}

template <typename C>
bool IsIpv4(const C *text)
{
    if (!text)
        return false;
    const int first = CharValue(*text);
    return first >= 0x20 && first <= 0x40 && FindChar(text, '.');
}

// Reads the groups before the "::" (or all of them, at most eight), calling
// visit(index, value) for each; index 0 is the first group of the text.
// Returns false as soon as visit does.
template <typename C, typename Visit>
bool WalkHeadGroups(const C *text, const C *pair, Visit visit)
{
    const C *start = text;
    for (unsigned index = 0; index < 8; ++index) {
        const C *end;
        if (!visit(index, ReadNumber(start, 16, end)))
            return false;
        // A group need not end at a colon: the next colon closes it.
        const C *colon = FindChar(end, ':');
        if (!colon || colon == pair)
            break;
        start = colon + 1;
    }
    return true;
}

template <typename C>
bool IsIpv6ByRules(const C *text)
{
    if (!text || !*text)
        return false;
    const C colon[] = {C(':'), C('\0')};
    const std::size_t colons = CountInSet(text, colon);
    if (colons < 2 || colons > 7)
        return false;
    const C *pair = FindColonPair(text);
    if (pair && FindColonPair(pair + 2))
        return false;
    return WalkHeadGroups(text, pair, [](unsigned, uint32_t value) { return value <= 0xFFFF; });
}

template <typename C>
uint32_t StrToIpv4(const C *text)
{
    if (!text)
        return 0;
    uint32_t number = 0;
    const C *start = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const C *end;
        number |= (ReadNumber(start, 10, end) & 0xFF) << shift;
        const C *dot = FindChar(end, '.');
        if (!dot)
            break;
        start = dot + 1;
    }
    return number;
}

// Digits and dots only, as nearly every address text is, read in one pass.
// Such a text holds no colon, so it is not IPv6, and the number is the one
// StrToIpv4 reads: each of the first four groups is a decimal number whose low
// byte counts, a missing group counts 0, later groups are never looked at.
// Anything else (another character, a group too long to be sure of its low
// byte) is left to the general readers.
template <typename C>
bool ReadPlainDotted(const C *text, uint32_t &ip)
{
    uint32_t number = 0;
    for (unsigned dots = 0;; ++dots) {
        const C *groupStart = text;
        uint32_t group = 0;
        for (unsigned digit; (digit = Unit(*text) - '0') < 10; ++text)
            group = group * 10 + digit;
        // Up to nine digits a group is read exactly; longer ones go the long way.
        if (text - groupStart > 9)
            return false;
        if (dots < 4)
            number |= (group & 0xFF) << (24 - 8 * dots);
        if (*text == C('\0'))
            break;
        if (*text != C('.'))
            return false;
        ++text;
    }
    ip = number;
    return true;
}

void SetGroup(Ipv6Address &number, unsigned group, uint32_t value)
{
    uint64_t &half = group >= 4 ? number.high : number.low;
    const unsigned shift = 16 * (group % 4);
    half = (half & ~(uint64_t{0xFFFF} << shift)) | (uint64_t{value & 0xFFFF} << shift);
}

// The value of each hex digit among the ASCII characters, 16 for the others:
// one load where DigitValue tests three ranges, for the reader that meets
// every character of a text.
constexpr auto kHexValues = [] {
    std::array<uint8_t, 128> values{};
    for (unsigned u = 0; u < values.size(); ++u)
        values[u] = static_cast<uint8_t>(std::min(DigitValue(u), 16u));
    return values;
}();

constexpr unsigned HexValue(unsigned u)
{
    return u < kHexValues.size() ? kHexValues[u] : 16;
}

// Hex digits and colons only, as nearly every IPv6 text is, read in one pass.
// Taken: two to seven colons, groups of at most four digits, at most one "::"
// and no ":::", and no lone colon at either end, so that every empty group is
// the one a "::" stands for. Such a text is IPv6: every head group fits 16
// bits and no second pair follows the first. Its number is the one StrToIpv6
// reads: the groups before the "::" fill from group 7 down, those after it
// from group 0 up, and a text without one fills from the top. Seven colons
// leave at most seven groups beside a "::" and eight without, so the general
// reader's bounds never cut a group off. Anything else (a dotted tail, white
// space, "0x", a longer group) is left to the general test and reader.
template <typename C>
bool ReadPlainIpv6(const C *text, Ipv6Address &number)
{
    // Each group read is followed by a colon or ends the text, and at most
    // seven colons are taken: no more than eight groups.
    uint16_t groups[8];
    unsigned count = 0;
    unsigned head = 8;  // the groups before the "::"; 8 while there is none
    unsigned colons = 0;
    if (text[0] == C(':') && text[1] != C(':'))
        return false;
    const C *p = text;
    for (;;) {
        const C *groupStart = p;
        unsigned value = 0;
        for (unsigned digit; (digit = HexValue(Unit(*p))) < 16; ++p)
            value = value * 16 + digit;
        if (p - groupStart > 4)
            return false;
        if (p != groupStart)
            groups[count++] = static_cast<uint16_t>(value);
        if (*p == C('\0'))
            break;
        if (*p != C(':') || ++colons > 7)
            return false;
        if (*++p == C(':')) {
            if (head != 8 || *++p == C(':') || ++colons > 7)
                return false;
            head = count;
        }
    }
    if (colons < 2 || (p[-1] == C(':') && p[-2] != C(':')))
        return false;
    const unsigned headCount = std::min(head, count);
    Ipv6Address read{};
    for (unsigned i = 0; i < headCount; ++i)
        SetGroup(read, 7 - i, groups[i]);
    for (unsigned i = headCount; i < count; ++i)
        SetGroup(read, count - 1 - i, groups[i]);
    number = read;
    return true;
}

// Nearly every IPv6 text is plain, which one pass confirms.
template <typename C>
bool IsIpv6(const C *text)
{
    Ipv6Address number;
    return (text && ReadPlainIpv6(text, number)) || IsIpv6ByRules(text);
}

// Every group index below is bounded by the loops themselves (head: 7 down to
// 0; tail: 0 up to 6), and every read stays between the text's start and its
// terminator, so even a text that the IPv6 test rejects is read safely; it just
// gives some number.
template <typename C>
Ipv6Address *StrToIpv6(Ipv6Address *number, const C *text)
{
    if (!number)
        return number;
    *number = Ipv6Address{};
    if (!text)
        return number;
    const C *pair = FindColonPair(text);
    WalkHeadGroups(text, pair, [number](unsigned index, uint32_t value) {
        SetGroup(*number, 7 - index, value);
        return true;
    });
    if (!pair || !pair[2])
        return number;

    // The tail fills the number from its low end. pair[1] is a colon, so the
    // search for the last colon always finds one.
    const C *afterPair = pair + 2;
    const C *lastColon = LastOf(pair + 1, ':', TextEnd(afterPair));
    const C *lastGroup = lastColon + 1;
    unsigned group;
    if (FindChar(lastGroup, '.')) {
        const uint32_t ipv4 = StrToIpv4(lastGroup);
        SetGroup(*number, 1, ipv4 >> 16);
        SetGroup(*number, 0, ipv4);
        group = 2;
    } else {
        SetGroup(*number, 0, ReadNumber(lastGroup, 16));
        group = 1;
    }
    // The groups between the "::" and the last group, right to left. Group 7
    // always comes from the head, so the tail stops at 6 whatever the text.
    for (const C *groupEnd = lastColon; groupEnd > pair + 1 && group <= 6;) {
        const C *colon = LastOf(afterPair, ':', groupEnd);
        SetGroup(*number, group++, ReadNumber(colon ? colon + 1 : afterPair, 16));
        if (!colon)
            break;
        groupEnd = colon;
    }
    return number;
}

}  // namespace

bool IsIpv4A(const char *text)
{
    return IsIpv4(text);
}

bool IsIpv4W(const tw_wchar_t *text)
{
    return IsIpv4(text);
}

bool IsIpv6A(const char *text)
{
    if (!text)
        return false;
    // A text whose UTF-16 form does not fit 100 units is not IPv6: the longest
    // address text is 45 characters. A failed conversion leaves only a prefix,
    // which must not be judged as if it were the whole text.
    tw_wchar_t wide[100];
    if (multiByteToWide(CP_ACP, text, -1, wide, 100) == 0)
        return false;
    return IsIpv6(static_cast<const tw_wchar_t *>(wide));
}

bool IsIpv6W(const tw_wchar_t *text)
{
    return IsIpv6(text);
}

bool ReadPlainDottedA(const char *text, uint32_t &ip)
{
    return ReadPlainDotted(text, ip);
}

bool ReadPlainDottedW(const tw_wchar_t *text, uint32_t &ip)
{
    return ReadPlainDotted(text, ip);
}

bool ReadPlainIpv6A(const char *text, Ipv6Address &number)
{
    return ReadPlainIpv6(text, number);
}

bool ReadPlainIpv6W(const tw_wchar_t *text, Ipv6Address &number)
{
    return ReadPlainIpv6(text, number);
}

uint32_t StrToIpv4A(const char *text)
{
    return StrToIpv4(text);
}

uint32_t StrToIpv4W(const tw_wchar_t *text)
{
    return StrToIpv4(text);
}

Ipv6Address *StrToIpv6A(Ipv6Address *number, const char *text)
{
    return StrToIpv6(number, text);
}

Ipv6Address *StrToIpv6W(Ipv6Address *number, const tw_wchar_t *text)
{
    return StrToIpv6(number, text);
}

std::size_t lstrcntA(const char *text, const char *set)
{
    return CountInSet(text, set);
}

std::size_t lstrcntW(const tw_wchar_t *text, const tw_wchar_t *set)
{
    return CountInSet(text, set);
}

const char *lstrrchrposA(const char *start, int ch, const char *end)
{
    return LastOf(start, ch, end);
}

const tw_wchar_t *lstrrchrposW(const tw_wchar_t *start, int ch, const tw_wchar_t *end)
{
    return LastOf(start, ch, end);
}

void FormatPaddedIpv4(uint32_t ip, char (&out)[kPaddedIpv4Size])
{
    std::snprintf(out, sizeof out, "%03u.%03u.%03u.%03u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
}

void FormatIpv6Prefix(uint64_t upperHalf, char (&out)[kIpv6PrefixSize])
{
    std::snprintf(out, sizeof out, "%04X%04X%04X%04X", unsigned(upperHalf >> 48), unsigned(upperHalf >> 32) & 0xFFFF,
                  unsigned(upperHalf >> 16) & 0xFFFF, unsigned(upperHalf) & 0xFFFF);
}

}  // namespace tarnwell
