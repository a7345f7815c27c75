// Why a database file was refused at load: one list for the three formats, so
// that a caller can name the one cause and a test can tell a refusal by the
// wrong check from the right one.
#pragma once

#include <cstdint>

namespace tarnwell {

enum class LoadCheck : uint8_t {
    kPassed,
    kHeaderCutShort,
    kNotIpdb,
    kVersionTooHigh,
    kOffsetWidthOutOfRange,
    kKeyWidthOutOfRange,
    kIndexPastEnd,
    kIndexCutShort,
    kLastEntryBeforeFirst,
    kNegativeRecordCount,
    kNegativeHeaderLength,
    kRecordLengthOutOfRange,
    kDescriptorsPastEnd,
    kFieldBeyondRecord,
};

// The cause as a clause that follows "the file is refused:", in English.
const char *LoadCheckText(LoadCheck check);

}  // namespace tarnwell
