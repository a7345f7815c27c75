// Addresses as the range lists and the user's range table write them, read
// strictly: a text that is not one of the usual forms is an error for the
// line that holds it, never a guess.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// An address of either family as one 128-bit number; an IPv4 address lies in
// the low 32 bits. The IPDB key of an IPv6 address is its upper half.
struct WideAddress {
    uint64_t high = 0;
    uint64_t low = 0;
    auto operator<=>(const WideAddress &) const = default;
};

constexpr WideAddress kLastIpv6{~uint64_t{0}, ~uint64_t{0}};
constexpr WideAddress kLastIpv4{0, 0xFFFFFFFF};

// The neighbours of an address; callers never step past either end.
WideAddress Successor(WideAddress a);
WideAddress Predecessor(WideAddress a);

struct ListAddress {
    bool ipv6 = false;
    WideAddress value;
};

// Reads dotted IPv4 ("8.8.8.0", "008.008.008.000": leading zeros are decimal),
// IPv6 in any case with "::" and a dotted tail, or the 16 hexadecimal digits
// of a /64 prefix. A prefix is its first address, or with `asEnd` its last.
// Blanks around the text are ignored.
bool ReadListAddress(std::string_view text, bool asEnd, ListAddress &address);

// The text of `a` in the usual form of its family, which ReadListAddress
// reads back as `a`.
std::string ListAddressText(bool ipv6, WideAddress a);

// Reads "address/length" as the first and last address of that network.
// False when the text has no "/" or does not read as a network; a length
// shorter than the address leaves the bits behind it free, whatever they hold.
bool ReadNetwork(std::string_view text, ListAddress &first, ListAddress &last);

// Whether the first line of a list, whose start field is not an address, is
// the list's column header rather than a data line with a bad address. A
// header names its columns: its start neither begins with a digit nor holds
// a colon, and its second field is no address.
bool IsColumnHeader(const std::vector<std::string> &fields);

}  // namespace tarnwell
