// Splitting a line of the range list into its four fields. The split follows
// the C library's strtok, as the list's format was defined by it: leading TABs
// and runs of TABs between the two addresses count as one separator. The one
// exception is the country: it runs from the TAB behind the end address to the
// next TAB, so a record whose country is empty keeps its local text in place
// instead of moving it up into the country.
#pragma once

#include <string_view>

namespace tarnwell {

struct RangeLineFields {
    std::string_view start;    // empty when the line has no field at all
    std::string_view end;      // empty when the line has fewer than two fields
    std::string_view country;  // up to the next TAB; may be empty or end in the line feed
    std::string_view local;    // the rest behind the country's TAB, line feeds excluded
};

// `line` as text mode reads it: its line feed, if any, still at its end.
// Nothing behind a zero byte is seen, as for any C string.
RangeLineFields SplitRangeLine(std::string_view line);

}  // namespace tarnwell
