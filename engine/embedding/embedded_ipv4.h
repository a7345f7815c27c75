// IPv4 addresses that travel inside IPv6 ones. Dual-stack servers log their
// IPv4 clients as IPv4-mapped addresses, NAT64 gateways and 6to4 relays carry
// the IPv4 address in the IPv6 one, and a Teredo address holds its client's
// public IPv4 address. The IPv6 databases key by the /64 prefix and cannot
// tell these apart (a Teredo /64 is its server's, not its client's), so the
// lookups answer them as the IPv4 address they carry.
#pragma once

#include "tarnwell.h"

#include <cstdint>

namespace tarnwell {

// IANA's IPv4 special-purpose blocks that are not globally reachable, and
// the multicast and reserved space above them, in address order: an address
// of these locates no one.
struct Ipv4Block {
    uint32_t first;
    unsigned length;
    constexpr uint32_t last() const { return first | (0xFFFFFFFFu >> length); }
};
inline constexpr Ipv4Block kIpv4NotReachable[] = {
    {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
    {0xAC100000, 12}, {0xC0000000, 24}, {0xC0000200, 24}, {0xC0586300, 24}, {0xC0A80000, 16},
    {0xC6120000, 15}, {0xC6336400, 24}, {0xCB007100, 24}, {0xE0000000, 3},
};

constexpr bool GloballyReachableIpv4(uint32_t ip)
{
    for (const Ipv4Block &block : kIpv4NotReachable)
        if ((ip ^ block.first) >> (32 - block.length) == 0)
            return false;
    return true;
}

// True, with the IPv4 address carried, for an address of
//   ::ffff:0:0/96   IPv4-mapped (RFC 4291, 2.5.5.2): the last 32 bits,
//   64:ff9b::/96    the NAT64 well-known prefix (RFC 6052, 2.1): the last 32 bits,
//   2002::/16       6to4 (RFC 3056, 2): the 32 bits after the first 16,
//   2001::/32       Teredo (RFC 4380, 4): the last 32 bits inverted, when that
//                   client address is globally reachable;
// false, with `ip` untouched, for every other address.
constexpr bool EmbeddedIpv4(const Ipv6Address &address, uint32_t &ip)
{
    if (address.high >> 32 == 0x20010000) {
        const uint32_t client = ~static_cast<uint32_t>(address.low);
        if (!GloballyReachableIpv4(client))
            return false;
        ip = client;
        return true;
    }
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
