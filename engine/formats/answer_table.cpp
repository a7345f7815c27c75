#include "answer_table.h"

#include <algorithm>
#include <bit>
#include <string>

namespace tarnwell {
namespace {

// An answer in the store: the record's position in two units, the lengths of
// the two texts, then the texts without terminators; the next answer begins on
// a multiple of kHeaderUnits.
constexpr uint64_t kHeaderUnits = 4;
constexpr uint64_t kMaxStoreUnits = kHeaderUnits * (UINT32_MAX - 1);
// A record that meets this many taken slots is kept without being findable by
// other entries: its answer is still right, only converted once more.
constexpr unsigned kMaxProbes = 16;

std::size_t hashOf(uint64_t record, std::size_t slots)
{
    return static_cast<std::size_t>((record * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
}

}  // namespace

AnswerTable::AnswerTable(uint64_t entries, uint64_t storeUnits)
{
    if (entries == 0 || entries > UINT32_MAX)
        return;
    // Real files have several entries per record; a file of one record per
    // entry fills the slots, which costs only the sharing.
    entries_ = ZeroedArray<Place>(entries);
    records_ = ZeroedArray<Place>(std::bit_ceil(std::max<uint64_t>(entries / 2, 16)));
    store_ = ZeroedArray<tw_wchar_t>(std::min(storeUnits, kMaxStoreUnits));
}

std::size_t AnswerTable::reservedBytes() const
{
    return entries_.size() * sizeof(Place) + records_.size() * sizeof(Place) + store_.size() * sizeof(tw_wchar_t);
}

const tw_wchar_t *AnswerTable::answerAt(Place place) const
{
    return store_.data() + (uint64_t{place} - 1) * kHeaderUnits;
}

uint64_t AnswerTable::recordOf(Place place) const
{
    const tw_wchar_t *answer = answerAt(place);
    return uint64_t{static_cast<uint16_t>(answer[0])} | uint64_t{static_cast<uint16_t>(answer[1])} << 16;
}

void AnswerTable::copyOut(Place place, AddressRecordW *result) const
{
    const tw_wchar_t *answer = answerAt(place);
    const std::size_t country = static_cast<uint16_t>(answer[2]), local = static_cast<uint16_t>(answer[3]);
    std::copy_n(answer + kHeaderUnits, country, result->country);
    result->country[country] = 0;
    std::copy_n(answer + kHeaderUnits + country, local, result->local);
    result->local[local] = 0;
}

bool AnswerTable::find(uint64_t entry, AddressRecordW *result) const
{
    if (entry >= entries_.size() || entries_[entry] == 0)
        return false;
    copyOut(entries_[entry], result);
    return true;
}

bool AnswerTable::findRecord(uint64_t entry, uint64_t record, AddressRecordW *result)
{
    if (entry >= entries_.size())
        return false;
    for (std::size_t i = hashOf(record, records_.size()), probe = 0; probe < kMaxProbes;
         ++probe, i = (i + 1) & (records_.size() - 1)) {
        const Place place = records_[i];
        if (place == 0)
            return false;
        if (recordOf(place) == record) {
            entries_[entry] = place;
            copyOut(place, result);
            return true;
        }
    }
    return false;
}

void AnswerTable::keep(uint64_t entry, uint64_t record, const AddressRecordW *result)
{
    if (entry >= entries_.size() || record > UINT32_MAX)
        return;
    const std::size_t country = std::char_traits<tw_wchar_t>::length(result->country);
    const std::size_t local = std::char_traits<tw_wchar_t>::length(result->local);
    const uint64_t units = (kHeaderUnits + country + local + kHeaderUnits - 1) / kHeaderUnits * kHeaderUnits;
    if (units > store_.size() - used_)
        return;
    tw_wchar_t *answer = store_.data() + used_;
    answer[0] = static_cast<tw_wchar_t>(record & 0xFFFF);
    answer[1] = static_cast<tw_wchar_t>(record >> 16);
    answer[2] = static_cast<tw_wchar_t>(country);
    answer[3] = static_cast<tw_wchar_t>(local);
    std::copy_n(result->country, country, answer + kHeaderUnits);
    std::copy_n(result->local, local, answer + kHeaderUnits + country);
    const auto place = static_cast<Place>(used_ / kHeaderUnits + 1);
    used_ += units;
    entries_[entry] = place;
    for (std::size_t i = hashOf(record, records_.size()), probe = 0; probe < kMaxProbes;
         ++probe, i = (i + 1) & (records_.size() - 1)) {
        if (records_[i] == 0) {
            records_[i] = place;
            return;
        }
    }
}

}  // namespace tarnwell
