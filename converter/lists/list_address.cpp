#include "list_address.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

namespace tarnwell {
namespace {

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four decimal parts of one to three digits, each at most 255.
std::optional<uint32_t> readDotted(std::string_view text)
{
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return std::nullopt;
            text.remove_prefix(1);
        }
        unsigned number = 0;
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 4)
            number = number * 10 + static_cast<unsigned>(text[digits++] - '0');
        if (digits == 0 || digits > 3 || number > 255)
            return std::nullopt;
        text.remove_prefix(digits);
        value = (value << 8) | number;
    }
    if (!text.empty())
        return std::nullopt;
    return value;
}

WideAddress fromGroups(const std::array<uint16_t, 8> &groups)
{
    WideAddress a;
    for (int i = 0; i < 4; ++i) {
        a.high = (a.high << 16) | groups[i];
        a.low = (a.low << 16) | groups[i + 4];
    }
    return a;
}

// Groups of one to four hexadecimal digits, at most one "::" standing for the
// zero groups it leaves out, and optionally a dotted IPv4 tail as the last two.
std::optional<WideAddress> readIpv6(std::string_view text)
{
    std::array<uint16_t, 8> head{}, tail{};
    int headCount = 0, tailCount = 0;
    bool compressed = false;
    if (text.starts_with("::")) {
        compressed = true;
        text.remove_prefix(2);
    } else if (text.starts_with(":")) {
        return std::nullopt;
    }
    while (!text.empty()) {
        auto &groups = compressed ? tail : head;
        int &count = compressed ? tailCount : headCount;
        if (headCount + tailCount >= 8)
            return std::nullopt;
        const std::size_t end = text.find(':');
        const std::string_view group = text.substr(0, end);
        if (group.find('.') != std::string_view::npos) {
            // A dotted tail ends the text and takes the room of two groups.
            const auto v4 = readDotted(group);
            if (!v4 || end != std::string_view::npos || headCount + tailCount > 6)
                return std::nullopt;
            groups[count++] = static_cast<uint16_t>(*v4 >> 16);
            groups[count++] = static_cast<uint16_t>(*v4);
            text = {};
            break;
        }
        if (group.empty() || group.size() > 4)
            return std::nullopt;
        unsigned value = 0;
        for (char c : group) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        groups[count++] = static_cast<uint16_t>(value);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
        if (text.starts_with(":")) {
            if (compressed)
                return std::nullopt;
            compressed = true;
            text.remove_prefix(1);
        } else if (text.empty()) {
            return std::nullopt;  // a single trailing colon
        }
    }
    const int total = headCount + tailCount;
    if (compressed ? total > 7 : total != 8)
        return std::nullopt;
    std::array<uint16_t, 8> groups{};
    for (int i = 0; i < headCount; ++i)
        groups[i] = head[i];
    for (int i = 0; i < tailCount; ++i)
        groups[8 - tailCount + i] = tail[i];
    return fromGroups(groups);
}

std::optional<uint64_t> readPrefixDigits(std::string_view text)
{
    if (text.size() != 16)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

WideAddress Successor(WideAddress a)
{
    if (++a.low == 0)
        ++a.high;
    return a;
}

WideAddress Predecessor(WideAddress a)
{
    if (a.low-- == 0)
        --a.high;
    return a;
}

bool ReadListAddress(std::string_view text, bool asEnd, ListAddress &address)
{
    text = trimBlanks(text);
    if (const auto v4 = readDotted(text)) {
        address = {false, {0, *v4}};
        return true;
    }
    if (const auto prefix = readPrefixDigits(text)) {
        address = {true, {*prefix, asEnd ? ~uint64_t{0} : 0}};
        return true;
    }
    if (const auto v6 = readIpv6(text)) {
        address = {true, *v6};
        return true;
    }
    return false;
}

std::string ListAddressText(bool ipv6, WideAddress a)
{
    char text[40];
    if (!ipv6) {
        const auto v = static_cast<uint32_t>(a.low);
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", v >> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    } else {
        auto group = [&](int i) {
            return static_cast<unsigned>(((i < 4 ? a.high : a.low) >> (48 - 16 * (i % 4))) & 0xFFFF);
        };
        std::snprintf(text, sizeof text, "%x:%x:%x:%x:%x:%x:%x:%x", group(0), group(1), group(2), group(3), group(4),
                      group(5), group(6), group(7));
    }
    return text;
}

bool ReadNetwork(std::string_view text, ListAddress &first, ListAddress &last)
{
    text = trimBlanks(text);
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    ListAddress base;
    const std::string_view lengthText = text.substr(slash + 1);
    if (lengthText.empty() || lengthText.size() > 3 || !ReadListAddress(text.substr(0, slash), false, base))
        return false;
    unsigned length = 0;
    for (char c : lengthText) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + static_cast<unsigned>(c - '0');
    }
    const unsigned bits = base.ipv6 ? 128 : 32;
    if (length > bits)
        return false;
    // The host part as a mask over the 128-bit number, IPv4 in the low word.
    const unsigned hostBits = bits - length;
    WideAddress host;
    if (hostBits >= 64) {
        host.low = ~uint64_t{0};
        host.high = hostBits == 128 ? ~uint64_t{0} : (uint64_t{1} << (hostBits - 64)) - 1;
    } else {
        host.low = hostBits == 0 ? 0 : (uint64_t{1} << hostBits) - 1;
    }
    first = {base.ipv6, {base.value.high & ~host.high, base.value.low & ~host.low}};
    last = {base.ipv6, {base.value.high | host.high, base.value.low | host.low}};
    return true;
}

bool IsColumnHeader(const std::vector<std::string> &fields)
{
    const std::string_view start = fields.empty() ? std::string_view{} : std::string_view(fields[0]);
    const std::size_t at = start.find_first_not_of(" \t");
    if (at != std::string_view::npos &&
        (std::isdigit(static_cast<unsigned char>(start[at])) || start.find(':') != std::string_view::npos))
        return false;
    ListAddress end;
    return fields.size() < 2 || !ReadListAddress(fields[1], true, end);
}

}  // namespace tarnwell
