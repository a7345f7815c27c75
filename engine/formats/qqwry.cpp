#include "qqwry.h"

#include "codepage.h"

namespace tarnwell {
namespace {

constexpr uint32_t kEntrySize = 7;
constexpr unsigned kOffsetWidth = 3;
constexpr uint8_t kWholeRedirect = 1;
constexpr uint8_t kCountryRedirect = 2;

// A real file chains at most a couple of whole redirects; a chain this long
// can only be a loop (or a file built to look like one).
constexpr int kMaxWholeRedirects = 64;

// The start address of entry i alone: what the search compares.
uint32_t startAt(Image image, const QQWryIndex &index, uint64_t i)
{
    uint32_t start = 0;
    readLe(image, index.first + i * kEntrySize, start);
    return start;
}

bool readOffset3(Image image, uint64_t at, uint64_t &offset)
{
    return readLe(image, at, kOffsetWidth, offset);
}

}  // namespace

LoadCheck ReadQQWryIndex(Image image, QQWryIndex &index)
{
    uint32_t first, last;
    if (!readLe(image, 0, first) || !readLe(image, 4, last))
        return LoadCheck::kHeaderCutShort;
    if (last < first)
        return LoadCheck::kLastEntryBeforeFirst;
    const uint64_t count = (last - first) / kEntrySize + 1;
    const uint64_t lastEntry = first + (count - 1) * kEntrySize;
    if (image.size() < kEntrySize || first > image.size() - kEntrySize)
        return LoadCheck::kIndexPastEnd;
    if (lastEntry > image.size() - kEntrySize)
        return LoadCheck::kIndexCutShort;
    index.first = first;
    index.count = static_cast<uint32_t>(count);
    return LoadCheck::kPassed;
}

QQWryEntry QQWryEntryAt(Image image, const QQWryIndex &index, uint32_t i)
{
    // The index was checked to lie inside the image, so these reads succeed.
    uint64_t offset = 0;
    readOffset3(image, index.first + uint64_t{i} * kEntrySize + 4, offset);
    return {startAt(image, index, i), static_cast<uint32_t>(offset)};
}

namespace {

// Where the record's location part lies once its whole redirects are followed:
// records of many ranges share one.
bool locationPart(Image image, uint32_t recordOffset, uint64_t &part)
{
    uint64_t p = uint64_t{recordOffset} + 4;  // behind the record's end address
    uint8_t form;
    for (int hops = 0;; ++hops) {
        if (!readLe(image, p, form))
            return false;
        if (form != kWholeRedirect)
            break;
        if (hops == kMaxWholeRedirects || !readOffset3(image, p + 1, p))
            return false;
    }
    part = p;
    return true;
}

// The two texts of a location part: the country text inline or behind a
// redirect, then the local text likewise.
bool readLocation(Image image, uint64_t p, QQWryTexts &texts)
{
    uint8_t form;
    if (!readLe(image, p, form))
        return false;
    std::string_view country;
    uint64_t localPart;
    if (form == kCountryRedirect) {
        uint64_t at;
        if (!readOffset3(image, p + 1, at) || !readText(image, at, country))
            return false;
        localPart = p + 1 + kOffsetWidth;
    } else {
        if (!readText(image, p, country))
            return false;
        localPart = p + country.size() + 1;
    }

    uint8_t localForm;
    if (!readLe(image, localPart, localForm))
        return false;
    uint64_t localAt = localPart;
    if ((localForm == kWholeRedirect || localForm == kCountryRedirect) && !readOffset3(image, localPart + 1, localAt))
        return false;
    std::string_view local;
    if (!readText(image, localAt, local))
        return false;

    texts = {country, local};
    return true;
}

}  // namespace

bool ResolveQQWryRecord(Image image, uint32_t recordOffset, QQWryTexts &texts)
{
    uint64_t part;
    return locationPart(image, recordOffset, part) && readLocation(image, part, texts);
}

LookupTables BuildQQWryTables(Image image)
{
    LookupTables tables;
    QQWryIndex index;
    if (ReadQQWryIndex(image, index) != LoadCheck::kPassed)
        return tables;
    tables.keys32 = RangeIndex<uint32_t>(index.count, [&](uint64_t i) { return startAt(image, index, i); });
    tables.answers = AnswerTable(index.count, AnswerStoreBytes(image.size()), ByteTexts::kKeptWide);
    return tables;
}

// Entries of one place share a location part behind their whole redirects,
// which therefore names their answer.
bool LookupQQWry(Image image, uint32_t ip, AddressRecordW *result, LookupTables &tables)
{
    QQWryIndex index;
    uint64_t i, part;
    const auto searchImage = [&](uint64_t &entry) {
        return ReadQQWryIndex(image, index) == LoadCheck::kPassed &&
               searchPlain(
                   index.count, ip, [&](uint64_t k) { return startAt(image, index, k); }, entry);
    };
    if (!FindEntry(tables.keys32, ip, searchImage, i))
        return false;
    AnswerPlace *place = tables.keys32.place(i);
    if (FindKeptAnswer(tables.answers, place, result))
        return true;
    if (ReadQQWryIndex(image, index) != LoadCheck::kPassed ||
        !locationPart(image, QQWryEntryAt(image, index, static_cast<uint32_t>(i)).recordOffset, part))
        return false;
    return StoreAnswer(
        tables.answers, place, part, CP_GB18030,
        [&](std::string_view &country, std::string_view &local) {
            QQWryTexts texts;
            if (!readLocation(image, part, texts))
                return false;
            country = texts.country;
            local = texts.local;
            return true;
        },
        result);
}

bool LookupQQWry(Image image, uint32_t ip, AddressRecordW *result)
{
    LookupTables none;
    return LookupQQWry(image, ip, result, none);
}

}  // namespace tarnwell
