// The regional Internet registries' daily statistics files, the source the
// published country lists are made from: "delegated-<registry>-extended-latest",
// lines of "registry|cc|type|start|value|date|status[|opaque-id...]", where
// the value of an IPv4 line counts its addresses (not always a whole CIDR
// block) and that of an IPv6 line is the prefix length. A version line and
// summary lines ("registry|*|type|*|count|summary") head the records, "#"
// begins a comment, and the five registries' files may be joined into one.
#pragma once

#include "csv_reader.h"

#include <string_view>

namespace tarnwell {

// Whether `text` is such a file: its first line that is neither blank nor a
// comment holds '|' and no ','.
bool IsRegistryStatistics(std::string_view text);

// The file's records of one family as the lines of a country list: fields
// start, end and country code. Headers, summaries, AS numbers, the other
// family, and blocks without a country (available and reserved ones) are
// passed over; a record that cannot be read comes back with its error.
class RegistryStatistics {
public:
    RegistryStatistics(std::string_view text, bool ipv6) : rest_(text), ipv6_(ipv6) {}

    // False at the end of the text.
    bool next(CsvLine &line);

private:
    std::string_view rest_;
    bool ipv6_;
    uint64_t lineNumber_ = 0;
};

}  // namespace tarnwell
