// Networks written `address/length`, as the site's trusted proxies and
// corrections and the converter's lists name them.
#pragma once

#include "address_reader.h"

#include <optional>
#include <string_view>

namespace tarnwell {

struct Network {
    IpAddress first;
    int length = 0;  // the prefix length, at most 32 or 128 by the family
};

// The network of `base` whose prefix length is the decimal text `length`
// (one to three digits, at most the family's width). The bits behind the
// prefix are cleared, whatever the text carried.
std::optional<Network> NetworkOfLength(IpAddress base, std::string_view length);

// "address/length" with the address read by ReadAddress with `forms`; an
// address alone is the network of that one address.
std::optional<Network> ReadNetwork(std::string_view text, AddressForms forms = {});

IpAddress LastAddress(const Network &network);
bool Contains(const Network &network, IpAddress address);

}  // namespace tarnwell
