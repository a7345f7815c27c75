// The user's own ranges, from the dBase III table MyIP.dbf. A row's bounds are
// texts, and an address matches a row when its fixed-width text lies between
// them in byte order (strcmp), whatever form the bounds were written in; of
// the rows holding an address the innermost wins. So that a lookup costs the
// same with a hundred thousand rows as with none, a load turns the rows into
// an index over address numbers: where the winning row changes, and its texts
// from there on. The index gives exactly the answer of walking every row.
#pragma once

#include "image_reader.h"
#include "load_check.h"
#include "range_search.h"
#include "tarnwell.h"

#include <cstdint>
#include <vector>

namespace tarnwell {

// One row as the file holds it, its texts trimmed: what a load reads.
struct MyIPRecord {
    char STARTIP[20];
    char ENDIP[20];
    char STARTIPV6[20];
    char ENDIPV6[20];
    char COUNTRY[256];
    char LOCAL[256];
};

// One family's index: its keys are the first addresses (IPv4 numbers, or the
// upper halves of IPv6 ones) from which a row wins, or from which none does;
// each entry's place is 1 + where the winning row's COUNTRY text begins in
// `texts`, its LOCAL text right behind, both GB18030 and terminated; 0 for none.
template <class Key>
struct UserRangeIndex {
    RangeIndex<Key> keys;
    std::vector<char> texts;
};

enum UserRangeFamilies : unsigned { kUserRangesV4 = 1, kUserRangesV6 = 2, kUserRangesBoth = 3 };

struct UserRangeTable {
    UserRangeIndex<uint32_t> v4;
    UserRangeIndex<uint64_t> v6;
    // The rows the file holds whole, deleted ones included; and the live rows
    // with an IPv4 start and with an IPv6 start: the record counts of the two
    // slots that load the file.
    uint64_t rowCount = 0;
    uint64_t ipv4Count = 0;
    uint64_t ipv6Count = 0;
};

// Reads a whole MyIP.dbf image and indexes the ranges of `families`; both
// counts are always taken. Refuses, leaving `table` as it was, a table whose
// layout cannot be read safely: negative counts or lengths, records longer
// than 4,096 bytes, field descriptors beyond the file, or a used field
// reaching past its record.
LoadCheck LoadUserRanges(Image image, UserRangeTable &table, unsigned families = kUserRangesBoth);

// The innermost range holding the address, its texts converted from GB18030;
// false, with `result` untouched, when none does. The search of MyIP.dbf's
// user ranges only, under the name the design gives it: not the exported
// GetAddressW, which reads an address text and asks every loaded database.
bool GetAddress(const UserRangeTable &table, uint32_t ip, AddressRecordW *result);
bool GetAddress(const UserRangeTable &table, Ipv6Address address, AddressRecordW *result);

}  // namespace tarnwell
