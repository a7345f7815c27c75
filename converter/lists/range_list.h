// A published range list read into memory: CSV lines "start,end,text..." of
// one address family, each range with the text it gives its addresses.
// Where ranges of a list overlap, the narrower keeps the addresses they share.
#pragma once

#include "list_address.h"
#include "range_coverage.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

// What a list gives: the country text, where a two-letter code becomes the
// Chinese name of the country, or the local text, where an AS number and a
// name ("2500,WIDE Project") read "AS2500 WIDE Project", or the code a
// country list writes, as it writes it.
enum class ListRole { Country, Local, Code };

// One range as the list gives it, before the overlaps are settled.
struct ListRow {
    IpAddress start, end;
    uint32_t text;
};

struct RangeList {
    std::string fileName;
    bool ipv6 = false;
    bool gb18030 = false;                       // the list was not UTF-8 (DecideEncoding)
    std::vector<std::string> texts;             // distinct texts, by number
    RangeCoverage<IpAddress, uint32_t> ranges;  // pieces with their text numbers
    std::vector<ListRow> rows;                  // the ranges read, in the list's order
    uint64_t rangesRead = 0;
    uint64_t narrowerThanPrefix = 0;  // IPv6 ranges within one /64 that do not fill it
    uint64_t overlapping = 0;         // ranges that share addresses with narrower ones
    uint64_t badLines = 0;
    uint64_t cutTexts = 0;                             // texts cut to the 255 bytes a record holds
    uint64_t cleanedTexts = 0;                         // texts whose control characters became blanks
    std::map<std::string, uint64_t> codesWithoutName;  // two-letter codes kept as they are, with their ranges
};

// The number of addresses in the row, less one.
IpAddress Width(const ListRow &row);

// Published lists nest ranges: a network's block, then a part of it that
// lies elsewhere. The narrower range is the better answer for the addresses
// it shares, so the rows are settled into `ranges` narrowest first (of two as
// wide, the earlier row first). Returns what each row received, in the rows'
// order.
std::vector<Given> SettleNarrowestFirst(const std::vector<ListRow> &rows, RangeCoverage<IpAddress, uint32_t> &ranges);

// Reads `bytes`, the content of the list `list.fileName`, in the encoding
// DecideEncoding gives it. A line that is not well-formed in that encoding or
// cannot be read, and a range whose end lies below its start, are skipped
// with a warning naming the file and line (the first ones; the rest are
// counted). A first line that holds no address and reads as a column header
// (IsColumnHeader) is skipped quietly. `ipv6` is the family of the lists read before, if any.
// A regional registry's statistics file is read as a country list of that
// family, of IPv6 when none is given. False, with `error` naming the file and
// line, when a range that is read belongs to the other address family, or
// the list yields no range at all.
bool ReadRangeList(std::string_view bytes, ListRole role, std::optional<bool> ipv6, RangeList &list,
                   std::ostream &warnings, std::string &error);

}  // namespace tarnwell
