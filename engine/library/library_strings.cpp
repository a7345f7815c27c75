#include "string_table.h"

namespace tarnwell {

namespace {
const StringTableEntry kLibraryStrings[] = {
    {IDS_UNKNOWN_DATA, u"未知数据"},
    {IDS_INVALID_IP, u"非法IP地址"},
    {IDS_DB_NOT_LOADED, u"未加载IP数据库"},
};
}  // namespace

std::span<const StringTableEntry> moduleStringTable()
{
    return kLibraryStrings;
}

}  // namespace tarnwell
