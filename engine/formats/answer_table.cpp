#include "answer_table.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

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
// Lookups copy answers out while other lookups keep new ones behind them, so
// a copy reads exactly its own bytes and never the store beyond. A text kept a
// byte a unit is widened kChunk bytes at a step; the last step of a text of a
// chunk or more ends on its last byte, overlapping the one before.
constexpr std::size_t kChunk = 16;

bool fitsBytes(const tw_wchar_t *text, std::size_t n)
{
    return std::all_of(text, text + n, [](tw_wchar_t unit) { return static_cast<uint16_t>(unit) < 0x100; });
}

// Widens kChunk bytes into as many units.
[[gnu::always_inline]] inline void widenChunk(const uint8_t *from, tw_wchar_t *to)
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to) + 1, _mm_unpackhi_epi8(bytes, zero));
#else
    for (std::size_t i = 0; i < kChunk; ++i)
        to[i] = from[i];
#endif
}

// Copies a kept text of `n` units into `to`, terminated, and tells where the
// next text begins.
[[gnu::always_inline]] inline const uint8_t *copyText(const uint8_t *from, std::size_t n, bool wide, tw_wchar_t *to)
{
    if (wide) {
        const std::size_t bytes = n * sizeof(tw_wchar_t);
        std::memcpy(to, from, bytes);
        to[n] = 0;
        return from + bytes;
    }
    if (n >= kChunk) {
        for (std::size_t done = 0; done + kChunk < n; done += kChunk)
            widenChunk(from + done, to + done);
        widenChunk(from + n - kChunk, to + n - kChunk);
    } else {
        // The result's buffers hold TARNWELL_TEXT_CAPACITY units, so a whole
        // chunk fits behind a short text's start.
        uint8_t chunk[kChunk] = {};
        std::memcpy(chunk, from, n);
        widenChunk(chunk, to);
    }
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

AnswerTable::AnswerTable(uint64_t entries, uint64_t storeBytes, ByteTexts byteTexts) : byteTexts_(byteTexts)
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
        block_ = ZeroedArray<std::byte>(slotBytes + storeBytes_);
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
    used_.store(other.used_.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    byteTexts_ = other.byteTexts_;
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
        const AnswerPlace place = LoadPlace(records_[i]);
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
    const bool asBytes = byteTexts_ == ByteTexts::kKeptAsBytes;
    const bool wideCountry = !(asBytes && fitsBytes(result->country, country));
    const bool wideLocal = !(asBytes && fitsBytes(result->local, local));
    const uint64_t bytes = kHeaderBytes + country * (wideCountry ? 2 : 1) + local * (wideLocal ? 2 : 1);
    if (country > 0xFF || local > 0xFF)
        return 0;
    // Each keeper takes its bytes of the store for itself; what it writes there
    // is read only through a place published after the writing.
    uint64_t at = used_.load(std::memory_order_relaxed);
    do {
        if (bytes > storeBytes_ - at)
            return 0;
    } while (!used_.compare_exchange_weak(at, at + bytes, std::memory_order_relaxed));
    uint8_t *answer = store_ + at;
    const uint32_t header =
        static_cast<uint32_t>(record) | (wideCountry ? kWideCountry : 0) | (wideLocal ? kWideLocal : 0);
    std::memcpy(answer, &header, sizeof header);
    answer[4] = static_cast<uint8_t>(country);
    answer[5] = static_cast<uint8_t>(local);
    keepText(result->local, local, wideLocal, keepText(result->country, country, wideCountry, answer + kHeaderBytes));
    const auto place = static_cast<AnswerPlace>(at + 1);
    // Two lookups that converted the same record at once both keep it; the
    // second stays out of the map when it meets the first's slot.
    for (std::size_t i = hashOf(record, recordSlots_), probe = 0; probe < kMaxProbes;
         ++probe, i = (i + 1) & (recordSlots_ - 1)) {
        AnswerPlace taken = 0;
        if (std::atomic_ref<AnswerPlace>(records_[i])
                .compare_exchange_strong(taken, place, std::memory_order_release, std::memory_order_acquire) ||
            (headerOf(taken) & kMaxRecord) == record)
            break;
    }
    return place;
}

}  // namespace tarnwell
