/*
 * Keeps converted answers in a direct-mapped table: a record's key picks one slot, and a later
 * answer landing there replaces the earlier one. A lookup tries `find` first and, on a miss, hands
 * its converted answer to `keep`. A table left empty makes both do nothing.
 */
#include "answer_cache.h"

#include <algorithm>
#include <climits>
#include <string>

namespace tarnwell {
namespace {

constexpr unsigned kAnswerCacheBits = 12;

}  // namespace

AnswerCache::AnswerCache(std::size_t imageSize)
{
    // Keys are offsets + 1 in 32 bits; images are below 2 GiB.
    if (imageSize < UINT32_MAX)
        entries_.resize(std::size_t{1} << kAnswerCacheBits);
}

std::size_t AnswerCache::slotOf(uint32_t key)
{
    // The product wraps at 32 bits and its top 12 bits are the index, so it stays below 4096: key
    // 1 gives 0x9E3.
    return (key * 0x9E3779B1u) >> (32 - kAnswerCacheBits);
}

bool AnswerCache::find(uint64_t record, AddressRecordW *result) const
{
    // A record of UINT32_MAX would wrap to key 0 and match an empty entry.
    if (entries_.empty() || record >= UINT32_MAX)
        return false;
    const auto key = static_cast<uint32_t>(record + 1);
    const CachedAnswer &entry = entries_[slotOf(key)];
    if (entry.key != key)
        return false;
    std::copy_n(entry.units, entry.countryLength, result->country);
    result->country[entry.countryLength] = 0;
    std::copy_n(entry.units + entry.countryLength, entry.localLength, result->local);
    result->local[entry.localLength] = 0;
    return true;
}

void AnswerCache::keep(uint64_t record, const AddressRecordW *result)
{
    if (entries_.empty() || record >= UINT32_MAX)
        return;
    const std::size_t country = std::char_traits<tw_wchar_t>::length(result->country);
    const std::size_t local = std::char_traits<tw_wchar_t>::length(result->local);
    const auto key = static_cast<uint32_t>(record + 1);
    CachedAnswer &entry = entries_[slotOf(key)];
    // Checked before any write, so a too long answer leaves the slot's old one whole; it also
    // keeps both lengths within a byte.
    if (country + local > std::size(entry.units))
        return;
    entry.key = key;
    entry.countryLength = static_cast<uint8_t>(country);
    entry.localLength = static_cast<uint8_t>(local);
    std::copy_n(result->country, country, entry.units);
    std::copy_n(result->local, local, entry.units + country);
}

}  // namespace tarnwell
