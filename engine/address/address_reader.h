// The strict reading of an address text: only a literal address passes,
// never the engine's loose reading of any text as a dotted IPv4 address
// (which takes "404 page not found." for 4.0.0.0), so that a typing mistake
// or a stray page is refused instead of answered for some other address.
// The site, the window and the converter's lists all read through here; each
// program's extra form is one documented field of AddressForms.
#pragma once

#include "ip_address.h"

#include <optional>
#include <string_view>

namespace tarnwell {

struct AddressForms {
    // The site: an IPv4-mapped IPv6 address (::ffff:a.b.c.d) is the IPv4
    // address it maps, since a dual-stack socket reports IPv4 callers so.
    bool mappedAsIpv4 = false;
    // The converter's lists: "008.008.008.000" is 8.8.8.0, leading zeros
    // read as decimal, as the published lists mean them. Elsewhere a leading
    // zero is refused, as inet_pton refuses it: other readers take "010" for
    // eight, so no one reading would be safe.
    bool leadingZeros = false;
};

// What the site reads: callers, forwarded hops, typed addresses, networks.
inline constexpr AddressForms kSiteForms{.mappedAsIpv4 = true};
// What the converter reads from the range lists and the user's range table.
inline constexpr AddressForms kListForms{.leadingZeros = true};

// A dotted quad of four decimal numbers 0-255 (one to three digits each), or
// IPv6 text as inet_pton reads it: groups of up to four hexadecimal digits in
// any case, one "::", a dotted quad as the last two groups. No blanks, no
// zone, no prefix length, nothing else.
std::optional<IpAddress> ReadAddress(std::string_view text, AddressForms forms = {});

// The same for UTF-16 text, as the window holds it; a character outside
// ASCII is no address.
std::optional<IpAddress> ReadAddress(std::u16string_view text, AddressForms forms = {});

// The IPv4 address an IPv4-mapped IPv6 address carries; any other address
// as it is.
IpAddress Unmapped(IpAddress address);

}  // namespace tarnwell
