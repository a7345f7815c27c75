// Splitting a line of the range list into its four fields. The split follows
// the C library's strtok, as the list's format was defined by it: runs of
// TABs count as one separator, so an empty field is not seen and the fields
// behind it move up by one.
#pragma once

#include <string_view>

namespace tarnwell {

struct RangeLineFields {
    std::string_view start;    // empty when the line has no field at all
    std::string_view end;      // empty when the line has fewer than two fields
    std::string_view country;  // the third run of non-TABs; may end in the line feed
    std::string_view local;    // the rest behind the country's TAB, line feeds excluded
};

// `line` as text mode reads it: its line feed, if any, still at its end.
// Nothing behind a zero byte is seen, as for any C string.
RangeLineFields SplitRangeLine(std::string_view line);

}  // namespace tarnwell
