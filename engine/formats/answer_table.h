// The converted answers of an image's index entries, decoded on first use.
//
// Reading a record, following its redirects and converting its two texts costs
// more than finding its entry, and real traffic reaches many thousands of
// distinct records. So each image gets, at load, one slot per index entry
// naming where that entry's answer is kept, and a store for the answers; both
// are sized for the worst case and reserved whole, but cost memory only where
// lookups write them, so a load stays cheap and a lookup never allocates.
// Entries that share a record share its kept answer: a lookup that meets an
// entry for the first time looks the record up before it converts anything.
// When the store is full, answers are converted each time instead of kept.
//
// Lookups fill the table while they hold the engine's lock. Entries and
// records are positions in the image the table was built for; a reload brings
// a new, empty table.
#pragma once

#include "large_pages.h"
#include "tarnwell.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarnwell {

// Room for the answers of an image of `imageBytes` bytes: a text byte gives
// at most one unit, and real files keep each text once and let records share
// it, so that the answers of every record of the shipped QQWry.dat, and of its
// conversion, fit with room to spare.
constexpr uint64_t AnswerStoreUnits(uint64_t imageBytes)
{
    return imageBytes + 1024;
}

class AnswerTable {
public:
    // A table that keeps nothing.
    AnswerTable() = default;
    // For `entries` index entries, with room for `storeUnits` UTF-16 units of
    // kept answers (their own bookkeeping included).
    AnswerTable(uint64_t entries, uint64_t storeUnits);
    // A table moved from keeps nothing.
    AnswerTable(AnswerTable &&other) noexcept { *this = std::move(other); }
    AnswerTable &operator=(AnswerTable &&other) noexcept;

    // Asks for the answer slots of entries from `entry` on to be read into the
    // cache: a lookup knows roughly which entry it will land on before its
    // search has found it.
    void prefetch(uint64_t entry) const
    {
        if (entry < entryCount_)
            __builtin_prefetch(entries_ + entry);
    }

    // Fills `result` with the answer kept for entry `entry`.
    bool find(uint64_t entry, AddressRecordW *result) const;

    // Fills `result` with the answer kept for `record` when another entry
    // kept it, and notes it as entry `entry`'s answer too.
    bool findRecord(uint64_t entry, uint64_t record, AddressRecordW *result);

    // Keeps the answer just written to `result` as the answer of `record` and
    // of entry `entry`, when there is room.
    void keep(uint64_t entry, uint64_t record, const AddressRecordW *result);

    // What the table reserved, in bytes: the most its answers can ever hold.
    std::size_t reservedBytes() const;

private:
    // Where an answer is kept: its first unit in the store, + 1.
    using Place = uint32_t;

    uint64_t recordOf(Place place) const;
    void copyOut(Place place, AddressRecordW *result) const;

    // One block for the three parts, so that a table rounds up to whole large
    // pages once rather than three times.
    ZeroedArray<std::byte> block_;
    Place *entries_ = nullptr;  // per index entry; 0 until decoded
    uint64_t entryCount_ = 0;
    Place *records_ = nullptr;  // open addressing on the record; 0 is empty
    uint64_t recordSlots_ = 0;
    tw_wchar_t *store_ = nullptr;
    uint64_t storeUnits_ = 0;
    uint64_t used_ = 0;  // units of the store in use
};

}  // namespace tarnwell
