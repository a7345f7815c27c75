#include "mmdb_tree.h"

#include <algorithm>
#include <limits>

namespace tarnwell {
namespace {

uint64_t recordKey(const TreeRecord &record)
{
    return uint64_t{record.kind} << 32 | record.value;
}

bool byFirst(const TreePiece &piece, uint64_t address)
{
    return piece.first < address;
}

// Both halves of a block answering one value make the block answer it; two
// halves that name one node do not, since that node's subtree would then
// start a level higher.
bool mergeable(const TreeRecord &left, const TreeRecord &right)
{
    return left == right && left.kind != TreeRecord::kNode;
}

void putRecords(uint64_t left, uint64_t right, uint16_t recordSize, std::string &out)
{
    const auto put = [&out](uint64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;)
            out += static_cast<char>(value >> (8 * i));
    };
    switch (recordSize) {
    case 24:
        put(left, 3);
        put(right, 3);
        break;
    case 28:
        // The middle byte carries the top four bits of each record, the
        // left's in its high half.
        put(left, 3);
        out += static_cast<char>((left >> 24) << 4 | (right >> 24));
        put(right, 3);
        break;
    default:
        put(left, 4);
        put(right, 4);
        break;
    }
}

}  // namespace

std::vector<TreePiece> OverlaidPieces(std::span<const TreePiece> pieces, uint64_t first, uint64_t last,
                                      TreeRecord record)
{
    std::vector<TreePiece> out;
    out.reserve(pieces.size() + 2);
    for (const TreePiece &piece : pieces)
        if (piece.first < first)
            out.push_back(piece);
    out.push_back({first, record});
    if (last == std::numeric_limits<uint64_t>::max())
        return out;
    out.push_back({last + 1, PieceRecordAt(pieces, last + 1)});
    for (const TreePiece &piece : pieces)
        if (piece.first > last + 1)
            out.push_back(piece);
    return out;
}

TreeRecord PieceRecordAt(std::span<const TreePiece> pieces, uint64_t address)
{
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), address,
                                        [](uint64_t a, const TreePiece &piece) { return a < piece.first; });
    return after == pieces.begin() ? TreeRecord{} : std::prev(after)->record;
}

MmdbTree::MmdbTree() : slots_(1 << 16, 0) {}

TreeRecord MmdbTree::build(std::span<const TreePiece> pieces, unsigned bits)
{
    // Neighbours that answer alike are one piece, so that a block they share
    // is seen whole.
    std::vector<TreePiece> merged;
    merged.reserve(pieces.size());
    for (const TreePiece &piece : pieces)
        if (merged.empty() || !mergeable(merged.back().record, piece.record))
            merged.push_back(piece);
    return subtree(merged, 0, bits);
}

// `pieces` are those that hold an address of the block of `width` bits from
// `start`; the first may begin before it.
TreeRecord MmdbTree::subtree(std::span<const TreePiece> pieces, uint64_t start, unsigned width)
{
    if (pieces.size() == 1)
        return pieces.front().record;
    const uint64_t middle = start + (uint64_t{1} << (width - 1));
    const auto upper = std::lower_bound(pieces.begin() + 1, pieces.end(), middle, byFirst);
    const std::size_t split = static_cast<std::size_t>(upper - pieces.begin());
    const std::size_t rightFrom = upper != pieces.end() && upper->first == middle ? split : split - 1;
    const TreeRecord left = subtree(pieces.first(split), start, width - 1);
    const TreeRecord right = subtree(pieces.subspan(rightFrom), middle, width - 1);
    if (mergeable(left, right))
        return left;
    return node(left, right);
}

std::size_t MmdbTree::slotOf(const TreeRecord &left, const TreeRecord &right) const
{
    // A multiplicative hash of both records; the table's size is a power of two.
    const uint64_t h = (recordKey(left) * 0x9E3779B97F4A7C15u) ^ (recordKey(right) * 0xC2B2AE3D27D4EB4Fu);
    return static_cast<std::size_t>(h >> 17) & (slots_.size() - 1);
}

TreeRecord MmdbTree::node(TreeRecord left, TreeRecord right)
{
    std::size_t slot = slotOf(left, right);
    for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
        const Node &made = nodes_[slots_[slot] - 1];
        if (made.left == left && made.right == right)
            return {TreeRecord::kNode, slots_[slot] - 1};
    }
    const auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({left, right});
    slots_[slot] = index + 1;
    if (nodes_.size() * 2 > slots_.size())
        grow();
    return {TreeRecord::kNode, index};
}

void MmdbTree::grow()
{
    slots_.assign(slots_.size() * 2, 0);
    for (uint32_t i = 0; i < nodes_.size(); ++i) {
        std::size_t slot = slotOf(nodes_[i].left, nodes_[i].right);
        while (slots_[slot] != 0)
            slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = i + 1;
    }
}

bool MmdbTree::write(TreeRecord root, uint64_t dataSize, std::string &out, uint32_t &nodeCount,
                     uint16_t &recordSize) const
{
    // A file has at least its root node; a root that answers the whole space
    // answers it from both halves.
    std::vector<Node> extra;
    if (root.kind != TreeRecord::kNode) {
        extra.push_back({root, root});
        root = {TreeRecord::kNode, static_cast<uint32_t>(nodes_.size())};
    }
    const auto nodeAt = [&](uint32_t i) -> const Node & { return i < nodes_.size() ? nodes_[i] : extra[0]; };

    // Numbered in the order a walk from the root meets them, so that the root
    // is node 0 and a node no record names is left out.
    constexpr uint32_t kUnnumbered = std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> number(nodes_.size() + extra.size(), kUnnumbered);
    std::vector<uint32_t> order;
    order.reserve(number.size());
    number[root.value] = 0;
    order.push_back(root.value);
    for (std::size_t next = 0; next < order.size(); ++next)
        for (const TreeRecord &child : {nodeAt(order[next]).left, nodeAt(order[next]).right})
            if (child.kind == TreeRecord::kNode && number[child.value] == kUnnumbered) {
                number[child.value] = static_cast<uint32_t>(order.size());
                order.push_back(child.value);
            }

    const uint64_t count = order.size();
    // A data record holds node count + 16 + the value's offset: the 16 zero
    // bytes between the tree and the data section are counted in. No value
    // starts at the section's last byte or later.
    const uint64_t largest = dataSize == 0 ? count : count + 16 + dataSize - 1;
    if (largest >= uint64_t{1} << 32)
        return false;
    recordSize = largest < uint64_t{1} << 24 ? 24 : largest < uint64_t{1} << 28 ? 28 : 32;
    nodeCount = static_cast<uint32_t>(count);
    const auto value = [&](const TreeRecord &record) -> uint64_t {
        switch (record.kind) {
        case TreeRecord::kNode:
            return number[record.value];
        case TreeRecord::kData:
            return count + 16 + record.value;
        default:
            return count;
        }
    };
    out.reserve(out.size() + count * recordSize / 4);
    for (const uint32_t i : order)
        putRecords(value(nodeAt(i).left), value(nodeAt(i).right), recordSize, out);
    return true;
}

}  // namespace tarnwell
