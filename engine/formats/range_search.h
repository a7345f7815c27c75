// Finding the range that holds an address: the last index entry whose start
// key is at or below it.
//
// The plain search is a binary search over the whole index in the image. A
// sorted index also gets, at load, a copy of its keys laid out as a static
// B+ tree: lines of leaf entries (keys, each beside the place of its kept
// answer) under levels of lines of the leaves' first keys. A lookup reads one
// line a level; the levels above the leaves are small and stay in the cache,
// so a lookup meets memory about twice, for its leaf and its answer, where
// halving over the image's entries and then reading a separate table of
// answer places meets it many times. Its depth follows the number of keys, not
// how they crowd: real IPv6 keys gather in a few prefixes, tens of thousands
// in one /32. On sorted keys it gives what the plain search gives, since "the
// last entry at or below the address" is one entry however it is found. An
// index that is not sorted keeps the plain search, whose probe order alone
// then decides the answer; its leaves still hold its entries' answer places.
#pragma once

#include "answer_table.h"
#include "large_pages.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace tarnwell {

// The binary search of the format: lo ends on the last entry whose key is not
// above the address when the keys are sorted. False below the first key.
template <class KeyAt>
bool searchPlain(uint64_t count, uint64_t address, KeyAt keyAt, uint64_t &found)
{
    if (count == 0)
        return false;
    uint64_t lo = 0, hi = count;
    while (lo + 1 < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (keyAt(mid) > address)
            hi = mid;
        else
            lo = mid;
    }
    if (keyAt(lo) > address)
        return false;
    found = lo;
    return true;
}

// Four keys compared at once (GCC's and Clang's vector types).
typedef int32_t KeyLanes32 __attribute__((vector_size(16)));

template <class Key>
class RangeIndex {
public:
    static constexpr unsigned kLineBytes = 64;
    // A leaf line: its keys, then their answer places.
    static constexpr unsigned kLeafEntries = kLineBytes / (sizeof(Key) + sizeof(AnswerPlace));
    static constexpr unsigned kFanout = kLineBytes / sizeof(Key);

    RangeIndex() = default;
    // An index moved from holds nothing.
    RangeIndex(RangeIndex &&other) noexcept { *this = std::move(other); }
    RangeIndex &operator=(RangeIndex &&other) noexcept
    {
        leaves_ = std::move(other.leaves_);
        nodes_ = std::move(other.nodes_);
        prefixes_ = std::move(other.prefixes_);
        prefixShift_ = other.prefixShift_;
        count_ = std::exchange(other.count_, 0);
        levels_ = std::exchange(other.levels_, 0);
        sorted_ = std::exchange(other.sorted_, false);
        std::copy_n(other.levelStart_, kMaxLevels, levelStart_);
        std::copy_n(other.levelChildren_, kMaxLevels, levelChildren_);
        return *this;
    }

    // Copies `count` keys; the levels above the leaves only when the keys are
    // sorted. No index for more entries than 32-bit places can name.
    template <class KeyAt>
    RangeIndex(uint64_t count, KeyAt keyAt)
    {
        if (count == 0 || count > UINT32_MAX)
            return;
        count_ = count;
        const uint64_t leafCount = (count + kLeafEntries - 1) / kLeafEntries;
        leaves_ = ZeroedArray<Leaf>(leafCount);
        bool sorted = true;
        Key previous = 0;
        for (uint64_t leaf = 0, i = 0; leaf < leafCount; ++leaf)
            for (unsigned slot = 0; slot < kLeafEntries; ++slot, ++i) {
                const Key key = i < count ? keyAt(i) : std::numeric_limits<Key>::max();
                sorted &= key >= previous;
                previous = key;
                leaves_[leaf].keys[slot] = ordered(key);
            }
        if (sorted) {
            buildLevels(leafCount);
            buildPrefixes();
        }
    }

    bool sorted() const { return sorted_; }

    // The entries' keys, for a program that walks an index's ranges: entry
    // `entry` (below size()) starts where key(entry) says.
    uint64_t size() const { return count_; }
    Key key(uint64_t entry) const { return unordered(leaves_[entry / kLeafEntries].keys[entry % kLeafEntries]); }

    // The last entry at or below `address`, on a sorted index.
    bool search(Key key, uint64_t &found) const
    {
        const Ordered address = ordered(key);
        const uint64_t prefix = key >> prefixShift_;
        const uint64_t first = prefixes_[prefix], end = prefixes_[prefix + 1];
        if (first == end) {
            // No key begins with the address's prefix: the entry before them
            // all holds it (most of the unused space of either family).
            found = first - 1;
            return first > 0;
        }
        // Only the subtree over the leaves of the prefix's keys is searched,
        // from the lowest node that covers them all; when no key of it is at
        // or below the address, the entry before the prefix's holds it.
        uint64_t child = first / kLeafEntries, last = (end - 1) / kLeafEntries;
        unsigned level = levels_;
        for (; child != last; --level) {
            child /= kFanout;
            last /= kFanout;
        }
        for (bool top = true; level < levels_; ++level, top = false) {
            const unsigned below = countAtOrBelow(nodes_[levelStart_[level] + child].keys, address);
            // Below the top, a node's first key is the one its parent counted.
            if (top && below == 0) {
                found = first - 1;
                return first > 0;
            }
            // Padding counts only for the greatest key, whose entry is the last.
            child = std::min<uint64_t>(child * kFanout + below - 1, levelChildren_[level] - 1);
        }
        return searchLeaf(child, address, found);
    }

    // Where entry `entry`'s answer place is kept; null without an index.
    AnswerPlace *place(uint64_t entry)
    {
        return entry < count_ ? &leaves_[entry / kLeafEntries].places[entry % kLeafEntries] : nullptr;
    }
    const AnswerPlace *place(uint64_t entry) const { return const_cast<RangeIndex *>(this)->place(entry); }

    std::size_t reservedBytes() const
    {
        return leaves_.size() * sizeof(Leaf) + nodes_.size() * sizeof(Node) + prefixes_.size() * sizeof(uint32_t);
    }

private:
    // Keys as the index holds them: 32-bit ones with the top bit flipped, so
    // that the signed comparison of SSE2 orders them as unsigned numbers.
    using Ordered = std::conditional_t<sizeof(Key) == sizeof(uint32_t), int32_t, Key>;
    static Ordered ordered(Key key)
    {
        if constexpr (sizeof(Key) == sizeof(uint32_t))
            return static_cast<Ordered>(key ^ 0x80000000u);
        else
            return key;
    }
    static Key unordered(Ordered key)
    {
        if constexpr (sizeof(Key) == sizeof(uint32_t))
            return static_cast<Key>(key) ^ 0x80000000u;
        else
            return key;
    }
    static constexpr Ordered kPadding = std::numeric_limits<Ordered>::max();
    // A table of where each 16-bit key prefix begins answers at once where no
    // key begins with the address's prefix, and finds the one leaf where the
    // keys of a prefix are few; 256 KiB, which stays in the cache beside the
    // levels. An index of fewer than 2^16 keys (a user's ranges) takes as many
    // prefix bits as its count has, so that its table is no larger than its
    // keys.
    static constexpr unsigned kPrefixBits = 16;
    // Enough for 2^32 entries at the narrowest fanout.
    static constexpr unsigned kMaxLevels = 32;

    struct alignas(kLineBytes) Leaf {
        Ordered keys[kLeafEntries];
        AnswerPlace places[kLeafEntries];
    };
    struct alignas(kLineBytes) Node {
        Ordered keys[kFanout];
    };

    // No branch on the keys, which a random address would mispredict, and
    // no long chain of one comparison after another: 32-bit keys are compared
    // four at a time (SSE2 has no 64-bit comparison, which would be taken
    // apart lane by lane), 64-bit ones in two chains of their own.
    template <std::size_t N>
    static unsigned countAtOrBelow(const Ordered (&keys)[N], Ordered address)
    {
        if constexpr (sizeof(Key) == sizeof(uint32_t) && N % 4 == 0) {
            KeyLanes32 above = {};
            const KeyLanes32 probe = KeyLanes32{} + address;
            for (std::size_t i = 0; i < N; i += 4) {
                KeyLanes32 lanes;
                std::memcpy(&lanes, keys + i, sizeof lanes);
                above += lanes > probe;
            }
            return static_cast<unsigned>(static_cast<int>(N) + above[0] + above[1] + above[2] + above[3]);
        } else {
            unsigned even = 0, odd = 0;
            for (std::size_t i = 0; i < N; ++i)
                (i % 2 ? odd : even) += keys[i] <= address;
            return even + odd;
        }
    }

    // In leaf `leaf`, which holds the last entry at or below the address or
    // begins just behind it.
    bool searchLeaf(uint64_t leaf, Ordered address, uint64_t &found) const
    {
        const uint64_t below = countAtOrBelow(leaves_[leaf].keys, address);
        if (below == 0 && leaf == 0)
            return false;
        // Padding counts only for the greatest key, whose entry is the last.
        found = std::min<uint64_t>(leaf * kLeafEntries + below - 1, count_ - 1);
        return true;
    }

    // Per prefix, the first entry whose key's prefix is that one or above;
    // and one more, the number of entries.
    void buildPrefixes()
    {
        const unsigned bits = std::min<unsigned>(kPrefixBits, std::bit_width(count_));
        prefixShift_ = sizeof(Key) * 8 - bits;
        prefixes_ = ZeroedArray<uint32_t>((uint64_t{1} << bits) + 1);
        uint64_t next = 0;  // the first prefix whose entry is not known yet
        for (uint64_t leaf = 0, i = 0; i < count_; ++leaf)
            for (unsigned slot = 0; slot < kLeafEntries && i < count_; ++slot, ++i)
                for (const uint64_t prefix = unordered(leaves_[leaf].keys[slot]) >> prefixShift_; next <= prefix;
                     ++next)
                    prefixes_[next] = static_cast<uint32_t>(i);
        for (; next < prefixes_.size(); ++next)
            prefixes_[next] = static_cast<uint32_t>(count_);
    }

    // The levels above the leaves, built from the bottom: each node holds the
    // first keys of kFanout children; the top level is one node.
    void buildLevels(uint64_t leafCount)
    {
        sorted_ = true;
        uint64_t sizes[kMaxLevels], total = 0;
        unsigned levels = 0;
        for (uint64_t children = leafCount; children > 1; children = sizes[levels++]) {
            sizes[levels] = (children + kFanout - 1) / kFanout;
            total += sizes[levels];
        }
        nodes_ = ZeroedArray<Node>(total);
        levels_ = levels;
        // Bottom level first in the building, top level first in the search.
        uint64_t start = total, children = leafCount;
        for (unsigned built = 0; built < levels; ++built) {
            const unsigned level = levels - 1 - built;
            start -= sizes[built];
            levelStart_[level] = start;
            levelChildren_[level] = children;
            for (uint64_t n = 0; n < sizes[built]; ++n)
                for (unsigned k = 0; k < kFanout; ++k) {
                    const uint64_t child = n * kFanout + k;
                    nodes_[start + n].keys[k] = child >= children ? kPadding
                                                : built == 0      ? leaves_[child].keys[0]
                                                                  : nodes_[start + sizes[built] + child].keys[0];
                }
            children = sizes[built];
        }
    }

    ZeroedArray<Leaf> leaves_;
    ZeroedArray<Node> nodes_;
    ZeroedArray<uint32_t> prefixes_;
    unsigned prefixShift_ = sizeof(Key) * 8 - kPrefixBits;
    uint64_t count_ = 0;
    uint64_t levelStart_[kMaxLevels] = {};     // per level, top first: its first node
    uint64_t levelChildren_[kMaxLevels] = {};  // and how many lines the level below holds
    unsigned levels_ = 0;
    bool sorted_ = false;
};

}  // namespace tarnwell
