// Where the IPv4 answers sit in the export's IPv6 tree. IPv4 lives at ::/96,
// where every MaxMind reader looks an IPv4 address up, and the IPv6 blocks
// that carry an IPv4 address name that same subtree, so that they answer as
// the engine answers them (EmbeddedIpv4 in embedded_ipv4.h) without a copy:
//   ::ffff:0:0/96   IPv4-mapped, the last 32 bits;
//   64:ff9b::/96    NAT64, the last 32 bits;
//   2002::/16       6to4, the 32 bits after the first 16 (the bits after
//                   those no longer matter once an IPv4 answer is reached).
// Teredo (2001::/32) keeps the answer of its /64: its client address is
// written inverted, so it would need a mirrored copy of the whole IPv4
// subtree, as large again as the original, for a service that is all but
// gone.
#pragma once

#include "mmdb_tree.h"

#include <cstdint>
#include <span>

namespace tarnwell {

// The /64 prefixes of the two /96 blocks under which the last 32 bits are an
// IPv4 address, and the 6to4 block's prefixes.
struct Ipv4CarryingBlocks {
    static constexpr uint64_t kMappedPrefix = 0;                     // ::/64 holds ::/96 and ::ffff:0:0/96
    static constexpr uint64_t kNat64Prefix = 0x0064FF9B00000000;     // 64:ff9b::/64 holds 64:ff9b::/96
    static constexpr uint64_t kSixToFourFirst = 0x2002000000000000;  // 2002::/16,
    static constexpr uint64_t kSixToFourLast = 0x2002FFFFFFFFFFFF;   //   as /64 prefixes
    static constexpr uint64_t kMappedGroups = 0xFFFF;                // the lower half's top 32 bits in ::ffff:0:0/96
};

// The root of the whole tree: `ipv4` answers the 32 bits of an IPv4 address,
// `ipv6Prefixes` the /64 prefixes of IPv6 (their lower halves answer alike),
// sorted, the first at 0.
TreeRecord BuildIpv6Tree(MmdbTree &tree, std::span<const TreePiece> ipv4, std::span<const TreePiece> ipv6Prefixes);

}  // namespace tarnwell
