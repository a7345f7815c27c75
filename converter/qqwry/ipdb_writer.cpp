#include "ipdb_writer.h"

#include "address_text.h"
#include "codepage.h"
#include "line_fields.h"
#include "record_text.h"

namespace tarnwell {
namespace {

constexpr unsigned kOffsetSize = 3;

std::string hex(uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "0x" + text;
}

}  // namespace

IpdbWriter::IpdbWriter(std::string_view versionText, std::string_view fileName, std::ostream &warnings)
    : fileName_(fileName), warnings_(warnings), file_(4, kOffsetSize, versionText)
{
}

std::string_view IpdbWriter::fitText(std::string_view text, const char *which, uint64_t lineNumber)
{
    const std::string_view cut = CutText(CP_UTF8, text);
    if (cut.size() < text.size())
        warnings_ << "dbconvert: warning: " << fileName_ << " line " << lineNumber << ": " << which << " text of "
                  << text.size() << " bytes cut to " << cut.size() << " bytes\n";
    return cut;
}

bool IpdbWriter::addLine(std::string_view line, uint64_t lineNumber)
{
    const RangeLineFields fields = SplitRangeLine(line);
    if (fields.end.empty()) {
        warnings_ << "dbconvert: warning: " << fileName_ << " line " << lineNumber
                  << ": no start and end address; line skipped\n";
        return true;
    }
    const std::string_view country = fitText(fields.country, "country", lineNumber);
    const std::string_view local = fitText(fields.local, "local", lineNumber);

    addressText_.assign(fields.start);
    const uint32_t start = StrToIpv4A(addressText_.c_str());
    addressText_.assign(fields.end);
    const uint32_t end = StrToIpv4A(addressText_.c_str());

    uint64_t record;
    if (!file_.record(country, local, record)) {
        error_ = "the record of line " + std::to_string(lineNumber) + " would lie at " + hex(file_.size()) +
                 ", beyond the 16 MiB that the file's 3-byte offsets reach";
        return false;
    }
    if (end < start && emptyRanges_++ == 0)
        firstEmptyRange_ = lineNumber;
    coverage_.give(start, end, static_cast<uint32_t>(record));
    ++lineCount_;
    return true;
}

std::vector<uint8_t> IpdbWriter::finish()
{
    if (emptyRanges_ > 0)
        warnings_ << "dbconvert: warning: " << fileName_ << ": " << emptyRanges_
                  << " line(s) whose end address lies below the start cover no address (the first is line "
                  << firstEmptyRange_ << ")\n";
    for (const auto &[start, piece] : coverage_.pieces())
        file_.addEntry(start, piece.record);
    return file_.finish();
}

}  // namespace tarnwell
