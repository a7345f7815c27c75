// The converted answers of an image's records, decoded on first use.
//
// Reading a record, following its redirects and converting its two texts costs
// more than finding its entry, and real traffic reaches many thousands of
// distinct records. So each image gets, at load, a store for converted answers
// and a map from record to kept answer; both are sized for the worst case and
// reserved whole, but cost memory only where lookups write them, so a load
// stays cheap and a lookup never allocates. Entries that share a record share
// its kept answer; the place of each entry's answer is kept beside its key in
// the range index (range_search.h), so that a lookup that found its entry goes
// straight to the answer. When the store is full, answers are converted each
// time instead of kept.
//
// Lookups fill the table side by side, with no lock: one lookup at a time
// keeps an answer, and one that finds another keeping leaves its own to a
// later lookup rather than wait. An answer's bytes are written once, before
// its place is published, and a place is read with acquire order, so a lookup
// that finds a place finds its answer whole.
// Records are positions in the image the table was built for; a reload brings
// a new, empty table.
#pragma once

#include "large_pages.h"
#include "tarnwell.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarnwell {

// Where an answer is kept: its first byte in the store, + 1; 0 for none.
using AnswerPlace = uint32_t;

// A place that other lookups may be publishing at the same time.
inline AnswerPlace LoadPlace(AnswerPlace &place)
{
    return std::atomic_ref<AnswerPlace>(place).load(std::memory_order_acquire);
}
inline void PublishPlace(AnswerPlace &place, AnswerPlace kept)
{
    std::atomic_ref<AnswerPlace>(place).store(kept, std::memory_order_release);
}

// Room for the answers of an image of `imageBytes` bytes: a text byte gives
// at most one UTF-16 unit, kept in at most two bytes, and real files keep each
// text once and let records share it, so that the answers of every record of
// the shipped QQWry.dat, and of its conversion, fit with room to spare.
constexpr uint64_t AnswerStoreBytes(uint64_t imageBytes)
{
    return 2 * (imageBytes + 1024);
}

// How a table keeps a text whose units all fit a byte. As bytes it takes half
// the room: the IPv6 list names its networks in Latin letters, and traffic
// spread over many networks reaches more answers than the cache holds. The
// IPv4 files' texts are Chinese, and the few Latin ones among them would only
// make every copy guess which kind of text comes next, so they stay wide.
enum class ByteTexts { kKeptWide, kKeptAsBytes };

class AnswerTable {
public:
    // A table that keeps nothing.
    AnswerTable() = default;
    // For an index of `entries` entries (which sizes the record map), with room
    // for `storeBytes` bytes of kept answers (their own bookkeeping included).
    AnswerTable(uint64_t entries, uint64_t storeBytes, ByteTexts byteTexts);
    // A table moved from keeps nothing.
    AnswerTable(AnswerTable &&other) noexcept { *this = std::move(other); }
    AnswerTable &operator=(AnswerTable &&other) noexcept;

    // Fills `result` with the answer kept at `place`, which this table gave
    // and which was read with LoadPlace.
    void copyOut(AnswerPlace place, AddressRecordW *result) const;

    // Where the answer of `record` is kept, or 0.
    AnswerPlace findRecord(uint64_t record) const;

    // Keeps the answer just written to `result` as the answer of `record`,
    // when there is room, and tells where; 0 when it was not kept (or
    // another lookup was keeping one). Safe beside other lookups' keep,
    // findRecord and copyOut.
    AnswerPlace keep(uint64_t record, const AddressRecordW *result);

    // What the table reserved, in bytes: the most its answers can ever hold.
    std::size_t reservedBytes() const;

private:
    uint32_t headerOf(AnswerPlace place) const;

    // One block for both parts, so that a table rounds up to whole large
    // pages once rather than twice.
    ZeroedArray<std::byte> block_;
    AnswerPlace *records_ = nullptr;  // open addressing on the record; 0 is empty
    uint64_t recordSlots_ = 0;
    uint8_t *store_ = nullptr;
    uint64_t storeBytes_ = 0;
    // Bytes of the store written, published after the writing; and held by
    // the one lookup keeping an answer.
    std::atomic<uint64_t> used_{0};
    std::atomic_flag keeping_ = ATOMIC_FLAG_INIT;
    ByteTexts byteTexts_ = ByteTexts::kKeptWide;
};

}  // namespace tarnwell
