// Builds an IPv4 IPDB file in memory from the lines of the range list: the
// header, the version text, one record per distinct pair of texts (repeated
// texts shared through redirects), and the index in address order.
#pragma once

#include "ipdb_file.h"
#include "range_coverage.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwell {

class IpdbWriter {
public:
    // `warnings` receives a line for every text cut to fit the format and for
    // every line that cannot be used; `fileName` names the range list in them.
    IpdbWriter(std::string_view versionText, std::string_view fileName, std::ostream &warnings);

    // One data line as text mode reads it, its line feed (if any) still at its
    // end; `lineNumber` counts from 1 at the column header. False when the
    // file can take no more: see error().
    bool addLine(std::string_view line, uint64_t lineNumber);

    // Writes the index and the two header fields that depend on it, and hands
    // over the file's bytes. Lines whose range was empty are summed up in one
    // warning here.
    std::vector<uint8_t> finish();

    uint64_t writePosition() const { return file_.size(); }
    uint64_t lineCount() const { return lineCount_; }
    const std::string &error() const { return error_; }

private:
    std::string_view fitText(std::string_view text, const char *which, uint64_t lineNumber);

    std::string fileName_;
    std::ostream &warnings_;
    IpdbFile file_;
    RangeCoverage<uint32_t> coverage_;
    std::string addressText_;
    uint64_t lineCount_ = 0;
    uint64_t emptyRanges_ = 0;  // lines whose end lies below their start
    uint64_t firstEmptyRange_ = 0;
    std::string error_;
};

}  // namespace tarnwell
