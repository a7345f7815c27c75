// Accepted corrections as the range CSV that `dbconvert --myip` turns into
// MyIP.dbf: a header line, then start,end,country,local per row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace site {

struct CsvRange {
    std::string start, end, country, local;
};

// One field, quoted when it holds a comma, a quote, a line break or blanks at
// either end (which an unquoted field would lose).
std::string CsvField(std::string_view text);

std::string RangesCsv(const std::vector<CsvRange> &ranges);

}  // namespace site
