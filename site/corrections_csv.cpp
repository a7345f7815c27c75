#include "corrections_csv.h"

namespace site {

bool StartsAsFormula(std::string_view text)
{
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string CsvField(std::string_view original)
{
    std::string neutral(StartsAsFormula(original) ? 1 : 0, '\'');
    neutral.append(original);
    const std::string_view text = neutral;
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
