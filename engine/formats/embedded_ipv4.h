// IPv4 addresses that travel inside IPv6 ones. Dual-stack servers log their
// IPv4 clients as IPv4-mapped addresses, and NAT64 gateways and 6to4 relays
// carry the IPv4 address in the IPv6 one. The IPv6 databases key by the /64
// prefix and cannot tell these apart, so the lookups answer them as the IPv4
// address they carry.
#pragma once

#include "tarnwell.h"

#include <cstdint>

namespace tarnwell {

// True, with the IPv4 address carried, for an address of
//   ::ffff:0:0/96   IPv4-mapped (RFC 4291, 2.5.5.2): the last 32 bits,
//   64:ff9b::/96    the NAT64 well-known prefix (RFC 6052, 2.1): the last 32 bits,
//   2002::/16       6to4 (RFC 3056, 2): the 32 bits after the first 16;
// false, with `ip` untouched, for every other address.
constexpr bool EmbeddedIpv4(const Ipv6Address &address, uint32_t &ip)
{
    if (address.high >> 48 == 0x2002) {
        ip = static_cast<uint32_t>(address.high >> 16);
        return true;
    }
    // Neither of the other two blocks sets a bit of the upper half outside
    // 64:ff9b::, so this one test sends almost every other address on its way.
    if (address.high & ~uint64_t{0x0064FF9B00000000})
        return false;
    const uint64_t group3And2 = address.low >> 32;
    if ((address.high == 0 && group3And2 == 0xFFFF) || (address.high == 0x0064FF9B00000000 && group3And2 == 0)) {
        ip = static_cast<uint32_t>(address.low);
        return true;
    }
    return false;
}

}  // namespace tarnwell
