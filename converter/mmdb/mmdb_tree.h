// The search tree of a MaxMind DB file: one level per address bit, each node
// two records that name a node further down, a value in the data section, or
// nothing. Built from an address space cut into pieces, as small as the
// format lets it be: a block of the space whose pieces all answer alike is one
// record, not a subtree, and identical subtrees are one node that every
// place holding them names (a record may name any node).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnwell {

struct TreeRecord {
    enum Kind : uint8_t { kEmpty, kData, kNode };
    Kind kind = kEmpty;
    uint32_t value = 0;  // the data section's offset, or the node
    bool operator==(const TreeRecord &) const = default;
};

// From `first` up to the next piece's first address, every address answers
// `record`.
struct TreePiece {
    uint64_t first;
    TreeRecord record;
};

// `pieces` (sorted, the first at 0) with [first, last] answered by `record`
// instead; the pieces around the block keep what they answered.
std::vector<TreePiece> OverlaidPieces(std::span<const TreePiece> pieces, uint64_t first, uint64_t last,
                                      TreeRecord record);

// The record of the piece holding `address`.
TreeRecord PieceRecordAt(std::span<const TreePiece> pieces, uint64_t address);

class MmdbTree {
public:
    MmdbTree();

    // The record that answers a space of `bits` bits (1 to 64) cut into
    // `pieces`, sorted by first address, the first at 0. A piece whose record
    // names a node must be an aligned block (its subtree starts at the
    // block's depth); neighbours that answer alike may be given apart.
    TreeRecord build(std::span<const TreePiece> pieces, unsigned bits);

    // The node of these two records: the one made before, if any.
    TreeRecord node(TreeRecord left, TreeRecord right);

    // The file's tree below `root`, numbered from it (node 0), in the
    // smallest record size whose records can name every node and every byte
    // of a data section of `dataSize` bytes. False when none can.
    bool write(TreeRecord root, uint64_t dataSize, std::string &out, uint32_t &nodeCount, uint16_t &recordSize) const;

private:
    TreeRecord subtree(std::span<const TreePiece> pieces, uint64_t start, unsigned width);
    void grow();
    std::size_t slotOf(const TreeRecord &left, const TreeRecord &right) const;

    struct Node {
        TreeRecord left, right;
    };
    std::vector<Node> nodes_;
    // Open addressing over nodes_: each slot holds 1 + a node's index, 0 when free.
    std::vector<uint32_t> slots_;
};

}  // namespace tarnwell
