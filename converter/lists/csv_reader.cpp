#include "csv_reader.h"

namespace tarnwell {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool SplitCsvLine(std::string_view line, std::vector<std::string> &fields, std::string &error)
{
    fields.clear();
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        std::string field;
        if (at < line.size() && line[at] == '"') {
            const std::size_t opened = at++;
            for (;;) {
                if (at >= line.size()) {
                    error = "the quote opened at column " + std::to_string(opened + 1) + " is never closed";
                    fields.clear();
                    return false;
                }
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field.push_back('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field.push_back(line[at++]);
            }
            while (at < line.size() && isBlank(line[at]))
                ++at;
            if (at < line.size() && line[at] != ',') {
                error = "text follows the closing quote at column " + std::to_string(at);
                fields.clear();
                return false;
            }
        } else {
            const std::size_t comma = line.find(',', at);
            field.assign(trimBlanks(line.substr(at, comma == std::string_view::npos ? line.npos : comma - at)));
            at = comma == std::string_view::npos ? line.size() : comma;
        }
        fields.push_back(std::move(field));
        if (at >= line.size())
            return true;
        ++at;  // the comma
    }
}

CsvReader::CsvReader(std::string_view text) : rest_(text)
{
    if (rest_.starts_with("\xEF\xBB\xBF"))
        rest_.remove_prefix(3);
}

bool CsvReader::next(CsvLine &line)
{
    while (!rest_.empty()) {
        const std::size_t lineFeed = rest_.find('\n');
        std::string_view text = rest_.substr(0, lineFeed);
        rest_.remove_prefix(lineFeed == std::string_view::npos ? rest_.size() : lineFeed + 1);
        ++lineNumber_;
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        if (trimBlanks(text).empty())
            continue;
        line.number = lineNumber_;
        line.error.clear();
        SplitCsvLine(text, line.fields, line.error);
        return true;
    }
    return false;
}

}  // namespace tarnwell
