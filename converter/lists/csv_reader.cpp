/*
 * Cuts a text into lines and each line into comma-separated fields. CsvReader takes each non-blank
 * line from TextLines and hands it to SplitCsvLine, so quotes are looked at only after the line
 * ends are settled. The lines are views into the caller's text, which must outlive them, while the
 * fields are copies.
 */
#include "csv_reader.h"

#include <algorithm>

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
    // Each turn reads one field and stops at its comma or at the line's end. A comma at the very
    // end leads to one more turn, so "a," gives "a" and an empty field, and an empty line gives
    // one empty field.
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
                    // A doubled quote stands for one and does not close the field: "a""b" between
                    // its outer quotes reads as a"b.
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
            // A quote that is not the field's first character after blanks is ordinary text here,
            // and does not protect a comma.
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

TextLines::TextLines(std::string_view text) : text_(text)
{
    if (text_.starts_with("\xEF\xBB\xBF"))
        at_ = 3;
    lineFeed_ = text_.find('\n', at_);
}

bool TextLines::next(std::string_view &line, uint64_t &number)
{
    // A last line without a line end leaves at_ one past the text's size, so this test must come
    // before any substr.
    while (at_ < text_.size()) {
        // The next LF is searched for once and kept: a text whose lines end
        // in CR alone is not searched to its end for every line.
        if (lineFeed_ < at_)
            lineFeed_ = text_.find('\n', at_);
        const std::string_view rest = text_.substr(at_, std::min(lineFeed_, text_.size()) - at_);
        const std::size_t carriageReturn = rest.find('\r');
        const std::string_view text = rest.substr(0, carriageReturn);
        at_ += text.size() + 1;  // past the line end
        // In "a\r\nb" the line is "a", at_ becomes 2 and equals lineFeed_, so it moves on to 3.
        // Without this the LF would count as a further line.
        if (carriageReturn != std::string_view::npos && at_ == lineFeed_)
            ++at_;  // CR LF
        // Blank lines are counted before they are skipped, which keeps the numbers those an editor
        // shows.
        ++lineNumber_;
        if (trimBlanks(text).empty())
            continue;
        line = text;
        number = lineNumber_;
        return true;
    }
    return false;
}

bool CsvReader::next(CsvLine &line)
{
    if (!lines_.next(line.text, line.number))
        return false;
    // SplitCsvLine writes the error only on failure, so an earlier line's error must be cleared
    // here. Its result is not needed: a bad line still returns true, because false means the end
    // of the text.
    line.error.clear();
    SplitCsvLine(line.text, line.fields, line.error);
    return true;
}

}  // namespace tarnwell
