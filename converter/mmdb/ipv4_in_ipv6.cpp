#include "ipv4_in_ipv6.h"

#include <vector>

namespace tarnwell {

TreeRecord BuildIpv6Tree(MmdbTree &tree, std::span<const TreePiece> ipv4, std::span<const TreePiece> ipv6Prefixes)
{
    using B = Ipv4CarryingBlocks;
    const TreeRecord ipv4Root = tree.build(ipv4, 32);

    // Inside ::/64 and 64:ff9b::/64 the lower half decides: its /96 blocks
    // that carry IPv4 name the IPv4 subtree, the rest answers as the /64.
    const TreeRecord mappedAnswer = PieceRecordAt(ipv6Prefixes, B::kMappedPrefix);
    const std::vector<TreePiece> mappedHalf = {
        {0, ipv4Root},
        {uint64_t{1} << 32, mappedAnswer},
        {B::kMappedGroups << 32, ipv4Root},
        {(B::kMappedGroups + 1) << 32, mappedAnswer},
    };
    const std::vector<TreePiece> nat64Half = {
        {0, ipv4Root},
        {uint64_t{1} << 32, PieceRecordAt(ipv6Prefixes, B::kNat64Prefix)},
    };
    std::vector<TreePiece> prefixes =
        OverlaidPieces(ipv6Prefixes, B::kMappedPrefix, B::kMappedPrefix, tree.build(mappedHalf, 64));
    prefixes = OverlaidPieces(prefixes, B::kNat64Prefix, B::kNat64Prefix, tree.build(nat64Half, 64));
    prefixes = OverlaidPieces(prefixes, B::kSixToFourFirst, B::kSixToFourLast, ipv4Root);

    // The lower halves' subtrees hang at depth 64, the IPv4 one at 16 for
    // 6to4: each block an aligned one, as a record naming a node needs.
    return tree.build(prefixes, 64);
}

}  // namespace tarnwell
