// QQWry.dat: an index of 7-byte entries (start address, 3-byte record offset)
// between the two offsets of an 8-byte header, and records whose location part
// reaches its two GB18030 texts inline or through redirects.
#pragma once

#include "image_reader.h"
#include "load_check.h"
#include "lookup_tables.h"
#include "tarnwell.h"

#include <cstdint>
#include <string_view>

namespace tarnwell {

struct QQWryIndex {
    uint32_t first = 0;  // offset of entry 0
    uint32_t count = 0;  // number of entries, at least 1
};

// Reads and checks the header: a file shorter than 8 bytes, a last entry
// before the first or an index that leaves the image cannot be searched.
// `index` is set only when the check passes.
LoadCheck ReadQQWryIndex(Image image, QQWryIndex &index);

struct QQWryEntry {
    uint32_t start = 0;
    uint32_t recordOffset = 0;
};

// Entry i (i < index.count) of an index that ReadQQWryIndex accepted.
QQWryEntry QQWryEntryAt(Image image, const QQWryIndex &index, uint32_t i);

// The two texts of the record at `recordOffset`, whole, as views into the
// image. False when an offset leaves the image or whole redirects loop.
struct QQWryTexts {
    std::string_view country;
    std::string_view local;
};
bool ResolveQQWryRecord(Image image, uint32_t recordOffset, QQWryTexts &texts);

// The range holding `ip`: the last entry whose start is at or below it. The end
// address stored in a record is never compared, so an address in a gap or
// above the last range takes the range below it. False, with `result` left
// untouched, for an address below the first range or a record that cannot be
// read; the texts are converted from GB18030.
// `tables` are the image's own; without them the search is the plain one and
// every text is converted.
bool LookupQQWry(Image image, uint32_t ip, AddressRecordW *result, LookupTables &tables);
bool LookupQQWry(Image image, uint32_t ip, AddressRecordW *result);

// The tables of an image whose index ReadQQWryIndex accepted (no prefix table
// when the index is not sorted).
LookupTables BuildQQWryTables(Image image);

}  // namespace tarnwell
