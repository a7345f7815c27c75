/*
 * Checks IPDB database images and answers address lookups from them. CheckIpdbImage tests the
 * header and the extent of the index; record offsets and texts are tested only when a lookup reads
 * them. A lookup finds the entry for the address, tries the answer kept for it, and otherwise
 * reads the two texts of its record and stores them. The V4 and V6 functions share this path and
 * differ in the key type, uint32_t or uint64_t.
 */
#include "ipdb.h"

#include "codepage.h"

#include <string_view>

namespace tarnwell {
namespace {

bool readLayout(Image image, IpdbLayout &layout)
{
    return ReadIpdbLayout(image, layout) == LoadCheck::kPassed;
}

// The text at `at`, or behind a redirect there. `next` receives where the
// following part begins.
bool readPart(Image image, uint64_t at, unsigned offsetSize, std::string_view &text, uint64_t &next)
{
    uint8_t form;
    if (!readLe(image, at, form))
        return false;
    // A redirect is a form byte followed by an offset, and the next part follows the redirect
    // itself, not the text it points to: at 100 with 3-byte offsets, `next` is 104. The target is
    // read as plain text, so a redirect there is not followed.
    if (form == kIpdbRedirect) {
        uint64_t target;
        next = at + 1 + offsetSize;
        return readLe(image, at + 1, offsetSize, target) && readText(image, target, text);
    }
    // Without a redirect the form byte is already the first byte of the text, so reading starts at
    // `at` again. A text of 5 bytes at 100 puts `next` at 106, past its zero.
    if (!readText(image, at, text))
        return false;
    next = at + text.size() + 1;
    return true;
}

// The reader holds a reference to `layout`, which must outlive it, but its own copy of the span. A
// key that does not fit in the image reads as 0.
template <class Key>
auto keyReader(Image image, const IpdbLayout &layout)
{
    return [image, &layout](uint64_t k) {
        Key key = 0;
        readLe(image, IpdbEntryAt(layout, k), key);
        return key;
    };
}

// CheckIpdbImage passes an image with no records without looking at its widths, so the count has
// to be tested before the index is used.
bool readNonEmptyLayout(Image image, IpdbLayout &layout)
{
    return readLayout(image, layout) && layout.recordCount != 0;
}

// The record offset of entry k: what identifies its answer among entries.
bool recordAt(Image image, const IpdbLayout &layout, uint64_t k, uint64_t &record)
{
    return readLe(image, IpdbEntryAt(layout, k) + layout.ipSize, layout.offsetSize, record);
}

// An empty or unreadable index yields default-constructed tables instead of an error. The key size
// also picks how texts are kept: wide for 32-bit keys, as bytes for 64-bit ones.
template <class Key>
LookupTables buildLodeTables(Image image)
{
    LookupTables tables;
    IpdbLayout layout;
    if (!readNonEmptyLayout(image, layout))
        return tables;
    tables.index<Key>() = RangeIndex<Key>(layout.recordCount, keyReader<Key>(image, layout));
    tables.answers = AnswerTable(layout.recordCount, AnswerStoreBytes(image.size()),
                                 sizeof(Key) == sizeof(uint32_t) ? ByteTexts::kKeptWide : ByteTexts::kKeptAsBytes);
    return tables;
}

template <class Key>
bool lookupLode(Key address, AddressRecordW *result, Image image, LookupTables &tables)
{
    RangeIndex<Key> &index = tables.index<Key>();
    IpdbLayout layout;
    uint64_t k, record;
    const auto searchImage = [&](uint64_t &entry) {
        return readNonEmptyLayout(image, layout) &&
               searchPlain(layout.recordCount, address, keyReader<Key>(image, layout), entry);
    };
    if (!FindEntry(index, address, searchImage, k))
        return false;
    AnswerPlace *place = index.place(k);
    if (FindKeptAnswer(tables.answers, place, result))
        return true;
    // `layout` is filled only if searchImage ran, so it is read here before the record offset is
    // taken from it.
    if (!readNonEmptyLayout(image, layout) || !recordAt(image, layout, k, record))
        return false;
    return StoreAnswer(
        tables.answers, place, record, CP_UTF8,
        [&](std::string_view &country, std::string_view &local) {
            // The first call must succeed before the second runs, since `second` tells where the
            // local text starts. Both views point into the image.
            uint64_t second, unused;
            return readPart(image, record, layout.offsetSize, country, second) &&
                   readPart(image, second, layout.offsetSize, local, unused);
        },
        result);
}

}  // namespace

// The count and index offset are written before the widths are tested, so `layout` is usable only
// after kPassed. The lower bound on offsetSize also keeps entrySize above 0, which CheckIpdbImage
// divides by.
LoadCheck ReadIpdbLayout(Image image, IpdbLayout &layout)
{
    uint8_t offsetSize, ipSize;
    if (!readLe(image, kIpdbOffsetSizeAt, offsetSize) || !readLe(image, kIpdbIpSizeAt, ipSize) ||
        !readLe(image, kIpdbRecordCountAt, layout.recordCount) ||
        !readLe(image, kIpdbIndexOffsetAt, layout.indexOffset))
        return LoadCheck::kHeaderCutShort;
    // The widths are signed bytes in the format; anything outside these
    // bounds would make entries overlap backwards or offsets wider than a word.
    if (offsetSize < 1 || offsetSize > 8)
        return LoadCheck::kOffsetWidthOutOfRange;
    if (ipSize > 127)
        return LoadCheck::kKeyWidthOutOfRange;
    layout.offsetSize = offsetSize;
    layout.ipSize = ipSize;
    layout.entrySize = ipSize + offsetSize;
    return LoadCheck::kPassed;
}

LoadCheck CheckIpdbImage(Image image)
{
    uint32_t magic;
    uint16_t version;
    uint64_t recordCount;
    if (image.size() < kIpdbHeaderSize + kIpdbPadding || !readLe(image, kIpdbMagicAt, magic) ||
        !readLe(image, kIpdbVersionAt, version) || !readLe(image, kIpdbRecordCountAt, recordCount))
        return LoadCheck::kHeaderCutShort;
    if (magic != kIpdbMagic)
        return LoadCheck::kNotIpdb;
    if (version > 255)
        return LoadCheck::kVersionTooHigh;
    // An empty index is never read, whatever its widths say.
    if (recordCount == 0)
        return LoadCheck::kPassed;
    IpdbLayout layout;
    if (const LoadCheck check = ReadIpdbLayout(image, layout); check != LoadCheck::kPassed)
        return check;
    // Every entry, key and offset field whole, must lie inside the file (the
    // padding is not part of it). Divide rather than multiply: a corrupt
    // count times the entry size could wrap.
    const uint64_t fileSize = image.size() - kIpdbPadding;
    // This must precede the subtraction below, which would wrap for an index offset beyond the
    // file. With 900 bytes left and entries of 7, 128 records fit and 129 are refused.
    if (layout.indexOffset > fileSize)
        return LoadCheck::kIndexPastEnd;
    if (layout.recordCount > (fileSize - layout.indexOffset) / layout.entrySize)
        return LoadCheck::kIndexCutShort;
    return LoadCheck::kPassed;
}

LookupTables BuildLodeTablesV4(Image image)
{
    return buildLodeTables<uint32_t>(image);
}

LookupTables BuildLodeTablesV6(Image image)
{
    return buildLodeTables<uint64_t>(image);
}

bool LookupLodeV4(uint32_t ip, AddressRecordW *result, Image image, LookupTables &tables)
{
    return lookupLode<uint32_t>(ip, result, image, tables);
}

bool LookupLodeV4(uint32_t ip, AddressRecordW *result, Image image)
{
    LookupTables none;
    return lookupLode<uint32_t>(ip, result, image, none);
}

// Only the upper 64 bits are looked up, so addresses that differ in the lower half alone get the
// same answer.
bool LookupLodeV6(Ipv6Address address, AddressRecordW *result, Image image, LookupTables &tables)
{
    return lookupLode<uint64_t>(address.high, result, image, tables);
}

bool LookupLodeV6(Ipv6Address address, AddressRecordW *result, Image image)
{
    // These tables live for this one call, so no answer is kept for the next.
    LookupTables none;
    return lookupLode<uint64_t>(address.high, result, image, none);
}

}  // namespace tarnwell
