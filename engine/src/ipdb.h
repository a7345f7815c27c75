// IPDB, the engine's own range database: a 32-byte header, records of two
// UTF-8 texts (inline, or the byte 2 and an offset to a text written earlier),
// and an index of fixed-size (start key, record offset) entries sorted by key.
#pragma once

#include "image_reader.h"
#include "load_refusal.h"
#include "lookup_tables.h"
#include "tarnwell.h"

#include <cstdint>

namespace tarnwell {

constexpr uint32_t kIpdbMagic = 0x42445049;  // "IPDB"
constexpr std::size_t kIpdbHeaderSize = 32;
// The image carries this many zero bytes behind the file: an offset field is
// read as one 8-byte word and masked, so a field among the last bytes reads
// into them.
constexpr std::size_t kIpdbPadding = 7;

// The load check, on a padded image: header, widths, and an index that lies
// inside the file, so that a search never leaves the image for an entry.
bool CheckIpdbImage(Image image, LoadRefusal *why = nullptr);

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
