// The last answers a slot's lookups converted, kept for the next lookups that
// reach them.
//
// Answers repeat: a few hundred records (a large country with the note on its
// networks, reserved space) answer most addresses, and reading a record and
// converting its two texts costs as much as finding it. Each image gets a
// cache, allocated at load and filled by the lookups, which hold the engine's
// lock while they use it. An answer is keyed by where its record lies in the
// image, so it is only valid for that image; a reload brings a new, empty cache.
#pragma once

#include "large_pages.h"
#include "tarnwell.h"

#include <cstdint>
#include <vector>

namespace tarnwell {

struct alignas(64) CachedAnswer {
    uint32_t key = 0;  // record offset + 1; 0: empty
    uint8_t countryLength = 0;
    uint8_t localLength = 0;
    tw_wchar_t units[61];  // the country text, then the local text
};

class AnswerCache {
public:
    // A cache for an image of `imageSize` bytes; the default one keeps nothing.
    AnswerCache() = default;
    explicit AnswerCache(std::size_t imageSize);

    // Fills `result` with the answer of the record at `record` when it is kept.
    bool find(uint64_t record, AddressRecordW *result) const;

    // Keeps the answer just stored in `result` for the record at `record`,
    // when it is short enough.
    void keep(uint64_t record, const AddressRecordW *result);

private:
    // Spreads the keys, which are byte offsets, over the entries.
    static std::size_t slotOf(uint32_t key);

    std::vector<CachedAnswer, LargePageAllocator<CachedAnswer>> entries_;
};

}  // namespace tarnwell
