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
#include <vector>

namespace tarnwell {

struct PrefixBucket {
    // The first entry whose key prefix is this bucket's prefix or above.
    uint32_t start;
    // 1 + the answer key of the one entry that holds every address with this
    // prefix, when one does (the bucket is empty, or holds one entry that
    // begins at the prefix's first address); 0 otherwise.
    uint32_t whole;
};

struct PrefixTable {
    // One bucket per prefix and one more, whose start is the number of
    // entries. Empty: no table.
    std::vector<PrefixBucket, LargePageAllocator<PrefixBucket>> buckets;
    unsigned shift = 0;  // key >> shift is the prefix
};

constexpr unsigned kPrefixBits = 16;
constexpr unsigned kPrefixBuckets = 1u << kPrefixBits;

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

// Builds the table when the keys are sorted and there are few enough of them
// for 32-bit positions; otherwise leaves it empty. answerKeyAt(k, key) gives
// what identifies entry k's answer (false when it cannot be read); it is noted
// for the prefixes that entry k holds whole.
template <class KeyAt, class AnswerKeyAt>
PrefixTable buildPrefixTable(uint64_t count, unsigned keyBits, KeyAt keyAt, AnswerKeyAt answerKeyAt)
{
    PrefixTable table;
    if (count == 0 || count > UINT32_MAX)
        return table;
    for (uint64_t i = 1; i < count; ++i)
        if (keyAt(i - 1) > keyAt(i))
            return table;
    table.shift = keyBits - kPrefixBits;
    table.buckets.resize(kPrefixBuckets + 1);
    uint64_t entry = 0;
    for (uint64_t p = 0; p < kPrefixBuckets; ++p) {
        while (entry < count && (keyAt(entry) >> table.shift) < p)
            ++entry;
        table.buckets[p].start = static_cast<uint32_t>(entry);
    }
    table.buckets[kPrefixBuckets].start = static_cast<uint32_t>(count);
    for (uint64_t p = 0; p < kPrefixBuckets; ++p) {
        const uint64_t base = table.buckets[p].start, length = table.buckets[p + 1].start - base;
        uint64_t holder;
        if (length == 0 && base > 0)
            holder = base - 1;
        else if (length == 1 && keyAt(base) == p << table.shift)
            holder = base;
        else
            continue;
        uint64_t key;
        if (answerKeyAt(holder, key) && key < UINT32_MAX)
            table.buckets[p].whole = static_cast<uint32_t>(key + 1);
    }
    return table;
}

// The answer key of the entry that holds every address with the address's
// prefix, when one does: a lookup that has kept that answer needs no search.
inline bool wholePrefixAnswer(const PrefixTable &table, uint64_t address, uint64_t &key)
{
    if (table.buckets.empty())
        return false;
    const uint32_t whole = table.buckets[address >> table.shift].whole;
    key = uint64_t{whole} - 1;
    return whole != 0;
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
    uint64_t base = table.buckets[prefix].start;
    uint64_t length = table.buckets[prefix + 1].start - base;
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
