/*
 * Reads the address forms of range lists and tells a header line from data. ReadListAddress tries
 * the bare 16-digit prefix first and then the general reader; ReadNetwork and IsColumnHeader build
 * on it. The readers store a result only once the whole text has been accepted, so a failed call
 * leaves the caller's addresses as they were.
 */
#include "list_address.h"

#include "address_reader.h"
#include "network.h"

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

std::optional<uint64_t> readPrefixDigits(std::string_view text)
{
    // Exactly 16 digits of 4 bits fill the 64-bit value, so the shifts below lose nothing.
    if (text.size() != 16)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

bool ReadListAddress(std::string_view text, bool asEnd, IpAddress &address)
{
    text = trimBlanks(text);
    if (const auto prefix = readPrefixDigits(text)) {
        // "20010db800000000" gives 2001:db8:: as a start and 2001:db8::ffff:ffff:ffff:ffff as an
        // end, so a range includes the whole of its last /64.
        address = IpAddress::V6(*prefix, asEnd ? ~uint64_t{0} : 0);
        return true;
    }
    if (const std::optional<IpAddress> read = ReadAddress(text, kListForms)) {
        address = *read;
        return true;
    }
    return false;
}

bool ReadNetwork(std::string_view text, IpAddress &first, IpAddress &last)
{
    text = trimBlanks(text);
    const std::size_t slash = text.find('/');
    IpAddress base;
    // The base is read as a start, so a bare prefix before the slash stands for its first address.
    if (slash == std::string_view::npos || !ReadListAddress(text.substr(0, slash), false, base))
        return false;
    const std::optional<Network> network = NetworkOfLength(base, text.substr(slash + 1));
    if (!network)
        return false;
    first = network->first;
    last = LastAddress(*network);
    return true;
}

bool IsColumnHeader(const std::vector<std::string> &fields)
{
    const std::string_view start = fields.empty() ? std::string_view{} : std::string_view(fields[0]);
    const std::size_t at = start.find_first_not_of(" \t");
    if (at != std::string_view::npos &&
        (std::isdigit(static_cast<unsigned char>(start[at])) || start.find(':') != std::string_view::npos))
        return false;
    IpAddress end;
    // The second field settles what the start cannot: a prefix such as "abcdef0123456789" begins
    // with a letter and has no colon, but an address beside it marks the line as data. A line with
    // fewer than two fields counts as a header at this point.
    return fields.size() < 2 || !ReadListAddress(fields[1], true, end);
}

}  // namespace tarnwell
