#include "answer_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

namespace tarnwell {
namespace {

// An answer in the store: the record's position in two units, the lengths of
// the two texts (each below 256) in one, then the texts without terminators.
constexpr uint64_t kHeaderUnits = 3;
constexpr uint64_t kMaxStoreUnits = UINT32_MAX - 1;
// A record that meets this many taken slots is kept without being findable by
// other entries: its answer is still right, only converted once more.
constexpr unsigned kMaxProbes = 16;
// The texts of an answer are copied in one step of this many units, past
// their ends: the store keeps that much room behind its last answer, and a
// result's buffers hold TARNWELL_TEXT_CAPACITY units.
constexpr std::size_t kCopyUnits = 32;
static_assert(kCopyUnits <= TARNWELL_TEXT_CAPACITY);

void copyText(const tw_wchar_t *from, std::size_t n, tw_wchar_t *to)
{
    if (n <= kCopyUnits)
        std::memcpy(to, from, kCopyUnits * sizeof(tw_wchar_t));
    else
        std::copy_n(from, n, to);
    to[n] = 0;
}

std::size_t hashOf(uint64_t record, uint64_t slots)
{
    return static_cast<std::size_t>(((record * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1));
}

}  // namespace

AnswerTable::AnswerTable(uint64_t entries, uint64_t storeUnits)
{
    if (entries == 0 || entries > UINT32_MAX)
        return;
    // Real files have several entries per record (the shipped QQWry.dat about
    // 3.4, Sixlode.db about 5); slots for a quarter of the entries keep the
    // probes short for them. A file of more records only shares fewer answers.
    recordSlots_ = std::bit_ceil(std::max<uint64_t>(entries / 4, 16));
    storeUnits_ = std::min(storeUnits, kMaxStoreUnits);
    const uint64_t places = recordSlots_ * sizeof(AnswerPlace);
    // Without the room, a file still loads and its answers are converted
    // each time, as the plain search does.
    try {
        block_ = ZeroedArray<std::byte>(places + (storeUnits_ + kCopyUnits) * sizeof(tw_wchar_t));
    } catch (const std::bad_alloc &) {
        recordSlots_ = storeUnits_ = 0;
        return;
    }
    records_ = reinterpret_cast<AnswerPlace *>(block_.data());
    store_ = reinterpret_cast<tw_wchar_t *>(block_.data() + places);
}

AnswerTable &AnswerTable::operator=(AnswerTable &&other) noexcept
{
    block_ = std::move(other.block_);
    records_ = std::exchange(other.records_, nullptr);
    recordSlots_ = std::exchange(other.recordSlots_, 0);
    store_ = std::exchange(other.store_, nullptr);
    storeUnits_ = std::exchange(other.storeUnits_, 0);
    used_ = std::exchange(other.used_, 0);
    return *this;
}

std::size_t AnswerTable::reservedBytes() const
{
    return block_.size();
}

uint64_t AnswerTable::recordOf(AnswerPlace place) const
{
    const tw_wchar_t *answer = store_ + (place - 1);
    return uint64_t{static_cast<uint16_t>(answer[0])} | uint64_t{static_cast<uint16_t>(answer[1])} << 16;
}

void AnswerTable::copyOut(AnswerPlace place, AddressRecordW *result) const
{
    const tw_wchar_t *answer = store_ + (place - 1);
    const auto lengths = static_cast<uint16_t>(answer[2]);
    const std::size_t country = lengths & 0xFF, local = lengths >> 8;
    copyText(answer + kHeaderUnits, country, result->country);
    copyText(answer + kHeaderUnits + country, local, result->local);
}

AnswerPlace AnswerTable::findRecord(uint64_t record) const
{
    if (recordSlots_ == 0)
        return 0;
    for (std::size_t i = hashOf(record, recordSlots_), probe = 0; probe < kMaxProbes;
         ++probe, i = (i + 1) & (recordSlots_ - 1)) {
        const AnswerPlace place = records_[i];
        if (place == 0)
            return 0;
        if (recordOf(place) == record)
            return place;
    }
    return 0;
}

AnswerPlace AnswerTable::keep(uint64_t record, const AddressRecordW *result)
{
    if (recordSlots_ == 0 || record > UINT32_MAX)
        return 0;
    const std::size_t country = std::char_traits<tw_wchar_t>::length(result->country);
    const std::size_t local = std::char_traits<tw_wchar_t>::length(result->local);
    const uint64_t units = kHeaderUnits + country + local;
    if (country > 0xFF || local > 0xFF || units > storeUnits_ - used_)
        return 0;
    tw_wchar_t *answer = store_ + used_;
    answer[0] = static_cast<tw_wchar_t>(record & 0xFFFF);
    answer[1] = static_cast<tw_wchar_t>(record >> 16);
    answer[2] = static_cast<tw_wchar_t>(country | local << 8);
    std::copy_n(result->country, country, answer + kHeaderUnits);
    std::copy_n(result->local, local, answer + kHeaderUnits + country);
    const auto place = static_cast<AnswerPlace>(used_ + 1);
    used_ += units;
    for (std::size_t i = hashOf(record, recordSlots_), probe = 0; probe < kMaxProbes;
         ++probe, i = (i + 1) & (recordSlots_ - 1)) {
        if (records_[i] == 0) {
            records_[i] = place;
            break;
        }
    }
    return place;
}

}  // namespace tarnwell
