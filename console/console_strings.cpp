#include "string_table.h"

namespace tarnwell {

namespace {
// The console tool has no use for the third engine text and does not carry it.
const StringTableEntry kConsoleStrings[] = {
    {IDS_UNKNOWN_DATA, u"未知数据"},
    {IDS_INVALID_IP, u"非法IP地址"},
};
}  // namespace

std::span<const StringTableEntry> moduleStringTable()
{
    return kConsoleStrings;
}

}  // namespace tarnwell
