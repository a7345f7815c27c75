#include "load_check.h"

namespace tarnwell {

const char *LoadCheckText(LoadCheck check)
{
    switch (check) {
    case LoadCheck::kPassed:
        return "nothing is wrong with it";
    case LoadCheck::kHeaderCutShort:
        return "its header is cut short";
    case LoadCheck::kNotIpdb:
        return "it does not begin with \"IPDB\"";
    case LoadCheck::kVersionTooHigh:
        return "its version is above 255";
    case LoadCheck::kOffsetWidthOutOfRange:
        return "its offset width is not 1 to 8 bytes";
    case LoadCheck::kKeyWidthOutOfRange:
        return "its key width is above 127 bytes";
    case LoadCheck::kIndexPastEnd:
        return "its index starts outside the file";
    case LoadCheck::kIndexCutShort:
        return "its index runs past the end of the file";
    case LoadCheck::kLastEntryBeforeFirst:
        return "it places its last index entry before its first";
    case LoadCheck::kNegativeRecordCount:
        return "its record count is negative";
    case LoadCheck::kNegativeHeaderLength:
        return "its header length is negative";
    case LoadCheck::kRecordLengthOutOfRange:
        return "its record length is not 1 to 4,096 bytes";
    case LoadCheck::kDescriptorsPastEnd:
        return "its field descriptors run past the end of the file";
    case LoadCheck::kFieldBeyondRecord:
        return "a field it uses reaches past the end of its record";
    }
    return "it fails an unknown check";
}

}  // namespace tarnwell
