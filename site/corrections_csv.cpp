#include "corrections_csv.h"

namespace site {

std::string CsvField(std::string_view text)
{
    const bool quote =
        text.find_first_of(",\"\r\n") != std::string_view::npos ||
        (!text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t'));
    if (!quote)
        return std::string(text);
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + "\"";
}

std::string RangesCsv(const std::vector<CsvRange> &ranges)
{
    std::string csv = "start,end,country,local\n";
    for (const CsvRange &range : ranges)
        csv += CsvField(range.start) + "," + CsvField(range.end) + "," + CsvField(range.country) + "," +
               CsvField(range.local) + "\n";
    return csv;
}

}  // namespace site
