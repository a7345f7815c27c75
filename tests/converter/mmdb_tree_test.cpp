// The MaxMind DB search tree: as few nodes as the pieces allow, numbered
// from the root, in the record size the file needs; and the blocks that
// carry IPv4 inside IPv6 where the engine reads them.
#include "mmdb_tree.h"
#include "embedded_ipv4.h"
#include "ipv4_in_ipv6.h"

#include "../fixtures/hex_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarnwell::MmdbTree;
using tarnwell::TreePiece;
using tarnwell::TreeRecord;

constexpr TreeRecord data(uint32_t offset)
{
    return {TreeRecord::kData, offset};
}

using fixtures::HexBytes;

struct Written {
    std::string bytes;
    uint32_t nodes = 0;
    uint16_t recordSize = 0;
};

Written written(const std::vector<TreePiece> &pieces, unsigned bits, uint64_t dataSize)
{
    MmdbTree tree;
    Written out;
    EXPECT_TRUE(tree.write(tree.build(pieces, bits), dataSize, out.bytes, out.nodes, out.recordSize));
    return out;
}

TEST(MmdbTree, AsFewNodesAsThePiecesAllow)
{
    // A data record holds node count + 16 + offset; an empty one the node count.
    struct Case {
        const char *what;
        std::vector<TreePiece> pieces;
        uint32_t nodes;
        std::string bytes;
    };
    const Case cases[] = {
        {"neighbours alike are one block",
         {{0, data(0)}, {1, data(0)}, {2, data(7)}, {3, data(7)}},
         1,
         "00 00 11 00 00 18"},
        {"equal subtrees are one node",
         {{0, data(0)}, {1, data(7)}, {2, data(0)}, {3, data(7)}},
         2,
         "00 00 01 00 00 01 00 00 12 00 00 19"},
        {"one answer for all is the root's two records", {{0, data(3)}}, 1, "00 00 14 00 00 14"},
        {"nothing answered", {{0, {}}, {2, {}}}, 1, "00 00 01 00 00 01"},
        {"a piece inside a block", {{0, {}}, {1, data(0)}, {2, {}}}, 2, "00 00 01 00 00 02 00 00 02 00 00 12"},
    };
    for (const Case &c : cases) {
        const Written w = written(c.pieces, 2, 100);
        EXPECT_EQ(w.nodes, c.nodes) << c.what;
        EXPECT_EQ(w.recordSize, 24) << c.what;
        EXPECT_EQ(HexBytes(w.bytes), c.bytes) << c.what;
    }
}

TEST(MmdbTree, RecordSizeFollowsWhatTheRecordsMustName)
{
    // One node, each half a value: left at 0x1234567, right at 0x2345678,
    // so that the 28-bit form's middle byte carries 0x1 and 0x2.
    const std::vector<TreePiece> pieces = {{0, data(0x1234567)}, {1, data(0x2345678)}};
    const Written narrow = written(pieces, 1, 0x3000000);
    EXPECT_EQ(narrow.recordSize, 28);
    EXPECT_EQ(HexBytes(narrow.bytes), "23 45 78 12 34 56 89");
    const Written wide = written(pieces, 1, uint64_t{1} << 28);
    EXPECT_EQ(wide.recordSize, 32);
    EXPECT_EQ(HexBytes(wide.bytes), "01 23 45 78 02 34 56 89");
    const Written small = written({{0, data(1)}, {1, data(2)}}, 1, (uint64_t{1} << 24) - 17);
    EXPECT_EQ(small.recordSize, 24);
    EXPECT_EQ(written({{0, data(1)}, {1, data(2)}}, 1, (uint64_t{1} << 24) - 16).recordSize, 28);

    MmdbTree tree;
    std::string bytes;
    uint32_t nodes;
    uint16_t size;
    EXPECT_FALSE(tree.write(tree.build(pieces, 1), (uint64_t{1} << 32) - 16, bytes, nodes, size));
}

TEST(MmdbTree, OverlaidPiecesKeepWhatLiesAround)
{
    const std::vector<TreePiece> pieces = {{0, data(1)}, {10, data(2)}, {20, data(3)}};
    const std::vector<TreePiece> overlaid = tarnwell::OverlaidPieces(pieces, 12, 14, data(9));
    const std::vector<TreePiece> expected = {{0, data(1)}, {10, data(2)}, {12, data(9)}, {15, data(2)}, {20, data(3)}};
    ASSERT_EQ(overlaid.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(overlaid[i].first, expected[i].first) << i;
        EXPECT_EQ(overlaid[i].record, expected[i].record) << i;
    }
    EXPECT_EQ(tarnwell::PieceRecordAt(pieces, 19), data(2));
    EXPECT_EQ(tarnwell::PieceRecordAt(pieces, UINT64_MAX), data(3));
}

// The tree's blocks that name the IPv4 subtree are exactly those the engine
// answers as IPv4 (Teredo aside, which keeps its /64's answer).
TEST(MmdbTree, Ipv4BlocksAreTheEngines)
{
    using B = tarnwell::Ipv4CarryingBlocks;
    struct Case {
        Ipv6Address address;
        bool carries;
    };
    const uint64_t mappedLow = B::kMappedGroups << 32;
    const Case cases[] = {
        {{mappedLow | 0x08080808, B::kMappedPrefix}, true},
        {{mappedLow, B::kMappedPrefix}, true},
        {{mappedLow | 0xFFFFFFFF, B::kMappedPrefix}, true},
        {{mappedLow - 1, B::kMappedPrefix}, false},
        {{mappedLow + (uint64_t{1} << 32), B::kMappedPrefix}, false},
        {{0x08080808, B::kNat64Prefix}, true},
        {{uint64_t{1} << 32, B::kNat64Prefix}, false},
        {{0, B::kNat64Prefix + 1}, false},
        {{0, B::kSixToFourFirst}, true},
        {{~uint64_t{0}, B::kSixToFourLast}, true},
        {{~uint64_t{0}, B::kSixToFourFirst - 1}, false},
        {{0, B::kSixToFourLast + 1}, false},
    };
    for (const Case &c : cases) {
        uint32_t ip;
        EXPECT_EQ(tarnwell::EmbeddedIpv4(c.address, ip), c.carries)
            << std::hex << c.address.high << ":" << c.address.low;
    }
}

}  // namespace
