// IPDB, the engine's own range database: a 32-byte header, records of two
// UTF-8 texts (inline, or the byte 2 and an offset to a text written earlier),
// and an index of fixed-size (start key, record offset) entries sorted by key.
#pragma once

#include "image_reader.h"
#include "load_check.h"
#include "lookup_tables.h"
#include "tarnwell.h"

#include <cstdint>

namespace tarnwell {

// The header's fields by offset, for the reader and the converter's writer.
constexpr uint32_t kIpdbMagic = 0x42445049;     // "IPDB" read as a little-endian number
constexpr std::size_t kIpdbMagicAt = 0;         // 4 bytes
constexpr std::size_t kIpdbVersionAt = 4;       // 2 bytes, 0 to 255
constexpr std::size_t kIpdbOffsetSizeAt = 6;    // 1 byte, 1 to 8
constexpr std::size_t kIpdbIpSizeAt = 7;        // 1 byte: 4 for IPv4 keys, 8 for IPv6
constexpr std::size_t kIpdbRecordCountAt = 8;   // 8 bytes: index entries, not records
constexpr std::size_t kIpdbIndexOffsetAt = 16;  // 8 bytes
constexpr std::size_t kIpdbReservedAt = 24;     // 8 bytes of zero
constexpr std::size_t kIpdbHeaderSize = 32;     // 4 + 2 + 1 + 1 + 8 + 8 + 8
// A record's part that begins with this byte is an offset to a text, not the text.
constexpr uint8_t kIpdbRedirect = 2;
// The image carries this many zero bytes behind the file: an offset field is
// read as one 8-byte word and masked, so a field among the last bytes reads
// into them.
constexpr std::size_t kIpdbPadding = 7;

// Where an image keeps its index, from its header.
struct IpdbLayout {
    uint64_t recordCount;  // index entries
    uint64_t indexOffset;
    unsigned offsetSize;
    unsigned entrySize;
    unsigned ipSize;
};

// The header's layout; a cut header or widths out of bounds give their
// reason. The index itself is not checked here: CheckIpdbImage does that.
LoadCheck ReadIpdbLayout(Image image, IpdbLayout &layout);

// Where index entry k begins: its key, then its record offset.
inline uint64_t IpdbEntryAt(const IpdbLayout &layout, uint64_t k)
{
    return layout.indexOffset + k * layout.entrySize;
}

// The load check, on a padded image: header, widths, and an index that lies
// inside the file, so that a search never leaves the image for an entry.
LoadCheck CheckIpdbImage(Image image);

// The tables of a checked image (no prefix table when its keys are not sorted).
LookupTables BuildLodeTablesV4(Image image);
LookupTables BuildLodeTablesV6(Image image);

// The texts of the last entry whose key is at or below the address; false,
// with `result` untouched, below the first key, for an empty index, or when a
// record or text offset leaves the image. `tables` are the image's own; without
// them the search is the plain one and every text is converted.
bool LookupLodeV4(uint32_t ip, AddressRecordW *result, Image image, LookupTables &tables);
bool LookupLodeV4(uint32_t ip, AddressRecordW *result, Image image);
bool LookupLodeV6(Ipv6Address address, AddressRecordW *result, Image image, LookupTables &tables);
bool LookupLodeV6(Ipv6Address address, AddressRecordW *result, Image image);

}  // namespace tarnwell
