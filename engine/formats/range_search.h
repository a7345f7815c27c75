// Finding the range that holds an address: the last index entry whose start
// key is at or below it.
//
// The plain search is a binary search over the whole index. On a sorted index
// a table of where each key prefix of kPrefixBits bits begins, built at load, narrows that
// search to one bucket first; it gives the same answer, since on sorted keys
// "the last entry at or below the address" is one entry however it is found.
// An index that is not sorted gets no table and keeps the plain search, whose
// probe order alone then decides the answer.
#pragma once

#include "large_pages.h"

#include <cstdint>

namespace tarnwell {

struct PrefixTable {
    // Per prefix, the first entry whose key prefix is that prefix or above;
    // and one more, the number of entries. Empty: no table.
    ZeroedArray<uint32_t> buckets;
    unsigned shift = 0;  // key >> shift is the prefix
};

// 2^18 buckets, 1 MiB: a few entries per bucket for half a million ranges,
// even where small networks crowd; more bits cost load time and memory for
// little, fewer leave long searches in the crowded buckets.
constexpr unsigned kPrefixBits = 18;
constexpr uint64_t kPrefixBuckets = uint64_t{1} << kPrefixBits;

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

// Builds the table, in one pass over the keys, when they are sorted and few
// enough for 32-bit positions; otherwise leaves it empty.
template <class KeyAt>
PrefixTable buildPrefixTable(uint64_t count, unsigned keyBits, KeyAt keyAt)
{
    PrefixTable table;
    if (count == 0 || count > UINT32_MAX)
        return table;
    table.shift = keyBits - kPrefixBits;
    table.buckets = ZeroedArray<uint32_t>(kPrefixBuckets + 1);
    uint64_t next = 0;  // the first prefix whose bucket has no start yet
    auto previous = keyAt(0);
    for (uint64_t i = 0; i < count; ++i) {
        const auto key = keyAt(i);
        if (key < previous)
            return {};
        previous = key;
        for (const uint64_t prefix = key >> table.shift; next <= prefix; ++next)
            table.buckets[next] = static_cast<uint32_t>(i);
    }
    for (; next <= kPrefixBuckets; ++next)
        table.buckets[next] = static_cast<uint32_t>(count);
    return table;
}

// The first entry the table's search for `address` looks at; 0 without a table.
inline uint64_t firstCandidate(const PrefixTable &table, uint64_t address)
{
    return table.buckets.empty() ? 0 : table.buckets[address >> table.shift];
}

template <class KeyAt>
bool searchRange(const PrefixTable &table, uint64_t count, uint64_t address, KeyAt keyAt, uint64_t &found)
{
    if (table.buckets.empty())
        return searchPlain(count, address, keyAt, found);
    const uint64_t prefix = address >> table.shift;
    // Within the bucket every key shares the address's prefix; before it,
    // every key is below the address, so the entry before the bucket answers
    // when no key in the bucket is at or below the address. The halving has
    // no branch on the keys, which a random address would mispredict.
    uint64_t base = table.buckets[prefix];
    uint64_t length = table.buckets[prefix + 1] - base;
    if (length > 0) {
        while (length > 1) {
            const uint64_t half = length / 2;
            base = keyAt(base + half) <= address ? base + half : base;
            length -= half;
        }
        if (keyAt(base) <= address) {
            found = base;
            return true;
        }
    }
    if (base == 0)
        return false;
    found = base - 1;
    return true;
}

}  // namespace tarnwell
