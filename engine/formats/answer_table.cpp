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
// A short text is copied in one step, reading past its end: nearly every
// text of the real files fits a step of kStepBytes, 32 units kept two bytes a
// unit or 64 kept a byte a unit, and a result's buffers hold
// TARNWELL_TEXT_CAPACITY units. Past an answer's end lie the answers kept
// after it, which other lookups may be writing; so a copy takes whole steps
// only where the store was written before the copy began, and otherwise
// reads exactly its own bytes (an answer just kept, at the store's end).
constexpr std::size_t kStepBytes = 64;
static_assert(TARNWELL_TEXT_CAPACITY % kStepBytes == 0);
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
// next text begins: in whole steps, or in exactly its own bytes.
template <bool kSteps>
[[gnu::always_inline]] inline const uint8_t *copyText(const uint8_t *from, std::size_t n, bool wide, tw_wchar_t *to)
{
    if (wide) {
        const std::size_t bytes = n * sizeof(tw_wchar_t);
        if (kSteps && bytes <= kStepBytes)
            std::memcpy(to, from, kStepBytes);
        else
            std::memcpy(to, from, bytes);
        to[n] = 0;
        return from + bytes;
    }
    if (kSteps) {
        // Whole steps: the last ends at most at the buffer's end.
        for (std::size_t done = 0; done < n || done == 0; done += kStepBytes) {
            static_assert(kStepBytes == 4 * kChunk);
            widenChunk(from + done, to + done);
            widenChunk(from + done + kChunk, to + done + kChunk);
            widenChunk(from + done + 2 * kChunk, to + done + 2 * kChunk);
            widenChunk(from + done + 3 * kChunk, to + done + 3 * kChunk);
        }
    } else if (n >= kChunk) {
        // The last chunk ends on the text's last byte, over the one before.
        for (std::size_t done = 0; done + kChunk < n; done += kChunk)
            widenChunk(from + done, to + done);
        widenChunk(from + n - kChunk, to + n - kChunk);
    } else {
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
    keeping_.clear();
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
    const std::size_t country = answer[4], local = answer[5];
    const bool wideCountry = header & kWideCountry, wideLocal = header & kWideLocal;
    const uint8_t *countryAt = answer + kHeaderBytes;
    // The local text's steps reach furthest, less than a step beyond its
    // last byte kept two bytes a unit; the store below `used_` was written
    // before its end was published.
    const uint8_t *localAt = countryAt + country * (wideCountry ? sizeof(tw_wchar_t) : 1);
    if (localAt + local * sizeof(tw_wchar_t) + kStepBytes <= store_ + used_.load(std::memory_order_acquire))
        [[likely]] {
        copyText<true>(copyText<true>(countryAt, country, wideCountry, result->country), local, wideLocal,
                       result->local);
    } else {
        copyText<false>(copyText<false>(countryAt, country, wideCountry, result->country), local, wideLocal,
                        result->local);
    }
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
    if (country > 0xFF || local > 0xFF)
        return 0;
    const bool asBytes = byteTexts_ == ByteTexts::kKeptAsBytes;
    const bool wideCountry = !(asBytes && fitsBytes(result->country, country));
    const bool wideLocal = !(asBytes && fitsBytes(result->local, local));
    const uint64_t bytes = kHeaderBytes + country * (wideCountry ? 2 : 1) + local * (wideLocal ? 2 : 1);
    // One keeper at a time, and a lookup that finds another keeping does not
    // wait: its answer is kept by a later lookup instead.
    if (keeping_.test_and_set(std::memory_order_acquire))
        return 0;
    // Another lookup may have kept the same record meanwhile.
    AnswerPlace place = findRecord(record);
    const uint64_t used = used_.load(std::memory_order_relaxed);
    if (place == 0 && bytes <= storeBytes_ - used) {
        uint8_t *answer = store_ + used;
        const uint32_t header =
            static_cast<uint32_t>(record) | (wideCountry ? kWideCountry : 0) | (wideLocal ? kWideLocal : 0);
        std::memcpy(answer, &header, sizeof header);
        answer[4] = static_cast<uint8_t>(country);
        answer[5] = static_cast<uint8_t>(local);
        keepText(result->local, local, wideLocal,
                 keepText(result->country, country, wideCountry, answer + kHeaderBytes));
        // The store's new end and the answer's place are published only once
        // its bytes are written.
        used_.store(used + bytes, std::memory_order_release);
        place = static_cast<AnswerPlace>(used + 1);
        for (std::size_t i = hashOf(record, recordSlots_), probe = 0; probe < kMaxProbes;
             ++probe, i = (i + 1) & (recordSlots_ - 1)) {
            if (LoadPlace(records_[i]) == 0) {
                PublishPlace(records_[i], place);
                break;
            }
        }
    }
    keeping_.clear(std::memory_order_release);
    return place;
}

}  // namespace tarnwell
