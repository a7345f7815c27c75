#include "answer_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

namespace tarnwell {
namespace {

// An answer in the store: a 32-bit word of its record's position (below 2^30,
// as in any real file; an answer of a record beyond is converted each time)
// and two bits saying which of its texts keep two bytes a unit; the lengths of
// the texts (each below 256); then the texts without terminators.
constexpr uint64_t kHeaderBytes = 6;
constexpr uint32_t kRecordBits = 30;
constexpr uint64_t kMaxRecord = (uint32_t{1} << kRecordBits) - 1;
constexpr uint32_t kWideCountry = uint32_t{1} << kRecordBits, kWideLocal = uint32_t{2} << kRecordBits;
constexpr uint64_t kMaxStoreBytes = UINT32_MAX - 1;
// A record that meets this many taken slots is kept without being findable by
// other entries: its answer is still right, only converted once more.
constexpr unsigned kMaxProbes = 16;
// A short text is copied in one step of this many units, reading and writing
// past its end: the store keeps twice that many bytes of room behind its last
// answer, and a result's buffers hold TARNWELL_TEXT_CAPACITY units.
constexpr std::size_t kCopyUnits = 32;
constexpr std::size_t kStoreSlack = kCopyUnits * sizeof(tw_wchar_t);
static_assert(kCopyUnits <= TARNWELL_TEXT_CAPACITY);

bool fitsBytes(const tw_wchar_t *text, std::size_t n)
{
    return std::all_of(text, text + n, [](tw_wchar_t unit) { return static_cast<uint16_t>(unit) < 0x100; });
}

// Widens kCopyUnits bytes into as many units. Through copies of its own, so
// that the compiler need not allow for the two overlapping: a few vector
// instructions, no branch.
void widenStep(const uint8_t *from, tw_wchar_t *to)
{
    uint8_t bytes[kCopyUnits];
    tw_wchar_t units[kCopyUnits];
    std::memcpy(bytes, from, sizeof bytes);
    for (std::size_t i = 0; i < kCopyUnits; ++i)
        units[i] = bytes[i];
    std::memcpy(to, units, sizeof units);
}

// Copies a kept text of `n` units into `to`, terminated, and tells where the
// next text begins.
const uint8_t *copyText(const uint8_t *from, std::size_t n, bool wide, tw_wchar_t *to)
{
    if (wide) {
        if (n <= kCopyUnits)
            std::memcpy(to, from, kCopyUnits * sizeof(tw_wchar_t));
        else
            std::memcpy(to, from, n * sizeof(tw_wchar_t));
        to[n] = 0;
        return from + n * sizeof(tw_wchar_t);
    }
    // In whole steps: the last one ends at most at the buffer's end, as 256
    // units are whole steps.
    static_assert(TARNWELL_TEXT_CAPACITY % kCopyUnits == 0);
    for (std::size_t done = 0; done < n || done == 0; done += kCopyUnits)
        widenStep(from + done, to + done);
    to[n] = 0;
    return from + n;
}

uint8_t *keepText(const tw_wchar_t *text, std::size_t n, bool wide, uint8_t *to)
{
    if (wide) {
        std::memcpy(to, text, n * sizeof(tw_wchar_t));
        return to + n * sizeof(tw_wchar_t);
    }
    for (std::size_t i = 0; i < n; ++i)
        to[i] = static_cast<uint8_t>(text[i]);
    return to + n;
}

std::size_t hashOf(uint64_t record, uint64_t slots)
{
    return static_cast<std::size_t>(((record * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1));
}

}  // namespace

AnswerTable::AnswerTable(uint64_t entries, uint64_t storeBytes)
{
    if (entries == 0 || entries > UINT32_MAX)
        return;
    // Real files have several entries per record (the shipped QQWry.dat about
    // 3.4, Sixlode.db about 5); slots for a quarter of the entries keep the
    // probes short for them. A file of more records only shares fewer answers.
    recordSlots_ = std::bit_ceil(std::max<uint64_t>(entries / 4, 16));
    storeBytes_ = std::min(storeBytes, kMaxStoreBytes);
    const uint64_t slotBytes = recordSlots_ * sizeof(AnswerPlace);
    // Without the room, a file still loads and its answers are converted
    // each time, as the plain search does.
    try {
        block_ = ZeroedArray<std::byte>(slotBytes + storeBytes_ + kStoreSlack);
    } catch (const std::bad_alloc &) {
        recordSlots_ = storeBytes_ = 0;
        return;
    }
    records_ = reinterpret_cast<AnswerPlace *>(block_.data());
    store_ = reinterpret_cast<uint8_t *>(block_.data() + slotBytes);
}

AnswerTable &AnswerTable::operator=(AnswerTable &&other) noexcept
{
    block_ = std::move(other.block_);
    records_ = std::exchange(other.records_, nullptr);
    recordSlots_ = std::exchange(other.recordSlots_, 0);
    store_ = std::exchange(other.store_, nullptr);
    storeBytes_ = std::exchange(other.storeBytes_, 0);
    used_ = std::exchange(other.used_, 0);
    return *this;
}

std::size_t AnswerTable::reservedBytes() const
{
    return block_.size();
}

uint32_t AnswerTable::headerOf(AnswerPlace place) const
{
    uint32_t header;
    std::memcpy(&header, store_ + (place - 1), sizeof header);
    return header;
}

void AnswerTable::copyOut(AnswerPlace place, AddressRecordW *result) const
{
    const uint8_t *answer = store_ + (place - 1);
    const uint32_t header = headerOf(place);
    const uint8_t *local = copyText(answer + kHeaderBytes, answer[4], header & kWideCountry, result->country);
    copyText(local, answer[5], header & kWideLocal, result->local);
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
        if ((headerOf(place) & kMaxRecord) == record)
            return place;
    }
    return 0;
}

AnswerPlace AnswerTable::keep(uint64_t record, const AddressRecordW *result)
{
    if (recordSlots_ == 0 || record > kMaxRecord)
        return 0;
    const std::size_t country = std::char_traits<tw_wchar_t>::length(result->country);
    const std::size_t local = std::char_traits<tw_wchar_t>::length(result->local);
    const bool wideCountry = !fitsBytes(result->country, country), wideLocal = !fitsBytes(result->local, local);
    const uint64_t bytes = kHeaderBytes + country * (wideCountry ? 2 : 1) + local * (wideLocal ? 2 : 1);
    if (country > 0xFF || local > 0xFF || bytes > storeBytes_ - used_)
        return 0;
    uint8_t *answer = store_ + used_;
    const uint32_t header =
        static_cast<uint32_t>(record) | (wideCountry ? kWideCountry : 0) | (wideLocal ? kWideLocal : 0);
    std::memcpy(answer, &header, sizeof header);
    answer[4] = static_cast<uint8_t>(country);
    answer[5] = static_cast<uint8_t>(local);
    keepText(result->local, local, wideLocal, keepText(result->country, country, wideCountry, answer + kHeaderBytes));
    const auto place = static_cast<AnswerPlace>(used_ + 1);
    used_ += bytes;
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
