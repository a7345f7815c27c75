// MyIP.dbf from the user's own CSV of ranges. The engine compares a row's
// bounds as text, so they are written in the only forms whose text order is
// the address order: zero-padded dotted IPv4 and the /64 prefix as 16
// upper-case hexadecimal digits; the texts are written in GB18030, as the
// engine reads them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

struct MyIpRow {
    std::string startIp, endIp;      // padded IPv4, or empty
    std::string startIpV6, endIpV6;  // /64 prefixes, or empty
    std::string country, local;      // GB18030
};

struct MyIpSummary {
    uint64_t badLines = 0;
    uint64_t widenedToPrefix = 0;  // IPv6 ranges that do not fill the /64s they touch
    uint64_t cutTexts = 0;
    bool readAsGb18030 = false;  // the file was taken as GB18030
};

// Reads "start,end,country,local" lines (country and local may be left off;
// "address/length" in the start field with an empty end names a network).
// Lines that cannot be read are skipped with a warning naming the file and
// line; a first line without an address that reads as a column header
// (IsColumnHeader) is skipped quietly. The file is
// read in the encoding DecideEncoding gives it, and a line that is not
// well-formed in it is skipped with the others. False, with `error`, when no
// range can be read.
bool ReadMyIpCsv(std::string_view bytes, std::string_view fileName, std::vector<MyIpRow> &rows, MyIpSummary &summary,
                 std::ostream &warnings, std::string &error);

struct DbfDate {
    int year, month, day;
};

// The dBase III table with the six fields the engine reads, one row each.
std::vector<uint8_t> WriteMyIpDbf(const std::vector<MyIpRow> &rows, DbfDate updated);

}  // namespace tarnwell
