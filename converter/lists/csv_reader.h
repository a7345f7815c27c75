// Lines of a comma-separated file, as spreadsheets and the published range
// lists write them: fields may be quoted, a quote inside a quoted field is
// doubled, and CR, LF or CR LF ends a line. A quoted field never runs on to the
// next line: range lists have no such fields, and a stray quote would
// otherwise swallow the rest of the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

struct CsvLine {
    uint64_t number = 0;    // counted from 1
    std::string_view text;  // as written, without its line end
    std::vector<std::string> fields;
    std::string error;  // why the line cannot be read; empty when it can
};

// The lines of a text, without their line ends, numbered from 1 as an editor
// numbers them.
class TextLines {
public:
    // A UTF-8 byte-order mark at the start is not part of the first line.
    explicit TextLines(std::string_view text);

    // The next line that is not blank; false at the end of the text.
    bool next(std::string_view &line, uint64_t &number);

private:
    std::string_view text_;
    std::size_t at_ = 0;        // where the next line begins
    std::size_t lineFeed_ = 0;  // the first LF at or after at_ when last looked for, or npos
    uint64_t lineNumber_ = 0;
};

class CsvReader {
public:
    explicit CsvReader(std::string_view text) : lines_(text) {}

    // The next line that is not blank; false at the end of the text. A line
    // that cannot be read comes back with its error and no fields.
    bool next(CsvLine &line);

private:
    TextLines lines_;
};

// Unquoted fields lose the blanks around them; quoted fields keep everything
// between their quotes.
bool SplitCsvLine(std::string_view line, std::vector<std::string> &fields, std::string &error);

}  // namespace tarnwell
