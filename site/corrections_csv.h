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

// True when a spreadsheet opening the CSV would run `text` as a formula: it
// starts with = + - @, a tab or a CR.
bool StartsAsFormula(std::string_view text);

// One field, with an apostrophe put before a text that starts as a formula
// (so a spreadsheet shows it as text, and MyIP.dbf never carries a formula
// on), quoted when it holds a comma, a quote, a line break or blanks at
// either end (which an unquoted field would lose).
std::string CsvField(std::string_view text);

std::string RangesCsv(const std::vector<CsvRange> &ranges);

}  // namespace site
