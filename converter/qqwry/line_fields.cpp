#include "line_fields.h"

namespace tarnwell {
namespace {

// One strtok step over `rest`: skips the delimiters, takes the run behind
// them, and leaves `rest` behind the delimiter that ended the run.
std::string_view nextToken(std::string_view &rest, char delimiter)
{
    const std::size_t begin = rest.find_first_not_of(delimiter);
    if (begin == std::string_view::npos) {
        rest = {};
        return {};
    }
    const std::size_t end = rest.find(delimiter, begin);
    const std::string_view token = rest.substr(begin, end == std::string_view::npos ? end : end - begin);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return token;
}

}  // namespace

RangeLineFields SplitRangeLine(std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    RangeLineFields fields;
    fields.start = nextToken(line, '\t');
    fields.end = nextToken(line, '\t');
    const std::size_t countryEnd = line.find('\t');
    fields.country = line.substr(0, countryEnd);
    line = countryEnd == std::string_view::npos ? std::string_view{} : line.substr(countryEnd + 1);
    fields.local = nextToken(line, '\n');
    return fields;
}

}  // namespace tarnwell
