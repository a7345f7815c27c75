#include "ipdb_writer.h"

#include "address_text.h"
#include "codepage.h"
#include "ipdb.h"
#include "line_fields.h"
#include "record_text.h"

namespace tarnwell {
namespace {

constexpr uint64_t kVersionBlockOffset = 40;
constexpr unsigned kOffsetSize = 3;
constexpr uint64_t kOffsetLimit = uint64_t{1} << (8 * kOffsetSize);
// Texts this short cost no more inline than a redirect would, so they are
// neither shared nor offered for sharing.
constexpr std::size_t kLongestUnsharedText = 2;

void putLe(std::vector<uint8_t> &file, uint64_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        file.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void patchLe(std::vector<uint8_t> &file, std::size_t at, uint64_t value)
{
    for (unsigned i = 0; i < 8; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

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
    : fileName_(fileName), warnings_(warnings)
{
    // The version text is a C string in the file: it ends at its first zero byte.
    versionText = versionText.substr(0, versionText.find('\0'));
    // The fields in their order, at kIpdbMagicAt to kIpdbReservedAt.
    putLe(file_, kIpdbMagic, 4);
    putLe(file_, 2, 2);  // version
    putLe(file_, kOffsetSize, 1);
    putLe(file_, 4, 1);   // ipSize
    putLe(file_, 0, 8);   // recordCount, filled in by finish()
    putLe(file_, 0, 8);   // indexOffset, likewise
    putLe(file_, 0, 8);   // reserved
    static_assert(kIpdbReservedAt + 8 == kIpdbHeaderSize);
    putLe(file_, kVersionBlockOffset, 8);
    file_.insert(file_.end(), versionText.begin(), versionText.end());
    file_.push_back(0);
}

std::string_view IpdbWriter::fitText(std::string_view text, const char *which, uint64_t lineNumber)
{
    const std::string_view cut = CutText(CP_UTF8, text);
    if (cut.size() < text.size())
        warnings_ << "dbconvert: warning: " << fileName_ << " line " << lineNumber << ": " << which
                  << " text of " << text.size() << " bytes cut to " << cut.size() << " bytes\n";
    return cut;
}

bool IpdbWriter::beyondReach(uint64_t offset, uint64_t lineNumber)
{
    if (offset < kOffsetLimit)
        return false;
    error_ = "the record of line " + std::to_string(lineNumber) + " would lie at " + hex(offset) +
             ", beyond the 16 MiB that the file's 3-byte offsets reach";
    return true;
}

void IpdbWriter::appendPart(std::string_view text)
{
    if (text.size() > kLongestUnsharedText) {
        const auto found = texts_.find(text);
        if (found != texts_.end()) {
            // The target was written before the record that holds this
            // redirect, and that record starts within reach: so does the target.
            file_.push_back(kIpdbRedirect);
            putLe(file_, found->second, kOffsetSize);
            return;
        }
        texts_.emplace(text, static_cast<uint32_t>(file_.size()));
    }
    file_.insert(file_.end(), text.begin(), text.end());
    file_.push_back(0);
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
    pair_.assign(country).append(1, '\t').append(local);

    addressText_.assign(fields.start);
    const uint32_t start = StrToIpv4A(addressText_.c_str());
    addressText_.assign(fields.end);
    const uint32_t end = StrToIpv4A(addressText_.c_str());

    uint64_t record;
    const auto known = records_.find(pair_);
    if (known != records_.end()) {
        record = known->second;
    } else {
        record = file_.size();
        // Past the reach of the index's offsets a record could never be found;
        // stopping here also keeps every offset stored in the maps in 32 bits.
        if (beyondReach(record, lineNumber))
            return false;
        records_.emplace(pair_, static_cast<uint32_t>(record));
        appendPart(country);
        appendPart(local);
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
    const uint64_t indexOffset = file_.size();
    uint64_t entries = 0;
    uint32_t previous = 0;
    // Consecutive entries for one record add nothing: without end addresses in
    // the file, the first of them already reaches up to the next record's start.
    for (const auto &[start, record] : coverage_.index()) {
        if (record == previous)
            continue;
        putLe(file_, start, 4);
        putLe(file_, record, kOffsetSize);
        previous = record;
        ++entries;
    }
    patchLe(file_, kIpdbRecordCountAt, entries);
    patchLe(file_, kIpdbIndexOffsetAt, indexOffset);
    return std::move(file_);
}

}  // namespace tarnwell
