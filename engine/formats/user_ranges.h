// The user's own ranges, from the dBase III table MyIP.dbf. Rows are kept as
// text and compared as text through the fixed-width address forms, so a row's
// bounds must be padded IPv4 texts or upper-case /64 prefix texts.
#pragma once

#include "image_reader.h"
#include "load_check.h"
#include "tarnwell.h"

#include <cstdint>
#include <vector>

namespace tarnwell {

struct MyIPRecord {
    char STARTIP[20];
    char ENDIP[20];
    char STARTIPV6[20];
    char ENDIPV6[20];
    char COUNTRY[256];
    char LOCAL[256];
};

struct UserRangeTable {
    std::vector<MyIPRecord> rows;
    // Live rows with an IPv4 start and with an IPv6 start: the record counts
    // of the two slots that load the file.
    uint64_t ipv4Count = 0;
    uint64_t ipv6Count = 0;
};

// Reads a whole MyIP.dbf image. Refuses, leaving `table` as it was, a table
// whose layout cannot be read safely: negative counts or lengths, records
// longer than 4,096 bytes, field descriptors beyond the file, or a used field
// reaching past its record.
LoadCheck LoadUserRanges(Image image, UserRangeTable &table);

// The innermost range holding the address, its texts converted from GB18030;
// false, with `result` untouched, when none does.
bool GetAddress(const UserRangeTable &table, uint32_t ip, AddressRecordW *result);
bool GetAddress(const UserRangeTable &table, Ipv6Address address, AddressRecordW *result);

}  // namespace tarnwell
