#include "user_ranges.h"

#include "address_text.h"
#include "codepage.h"
#include "record_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tarnwell {
namespace {

constexpr std::size_t kDescriptorSize = 32;
constexpr int kMaxRecordLength = 4096;
constexpr std::size_t kNameSize = 11;

// Where each of the six fields lies in a record; length 0 for a field the
// table lacks, which leaves its text empty.
struct FieldPlace {
    std::size_t position = 0;
    std::size_t length = 0;
};

enum Field { kStartIp, kEndIp, kStartIpV6, kEndIpV6, kCountry, kLocal, kFieldCount };

constexpr const char *kFieldNames[kFieldCount] = {"STARTIP", "ENDIP", "STARTIPV6", "ENDIPV6", "COUNTRY", "LOCAL"};

template <std::size_t N>
void copyField(const uint8_t *record, const FieldPlace &place, char (&out)[N], unsigned codePage)
{
    std::string_view value(reinterpret_cast<const char *>(record + place.position), place.length);
    value = value.substr(0, value.find('\0'));
    // Address fields wider than their 19 characters are cut: a well-formed
    // bound is 15 or 16 characters and the rest can only be padding. Texts
    // keep whole characters.
    if (value.size() > N - 1)
        value = value.substr(0, codePage ? wholeCharPrefix(codePage, value.data(), N - 1) : N - 1);
    const std::size_t kept = value.find_last_not_of(' ') + 1;  // npos + 1 == 0
    std::memcpy(out, value.data(), kept);
    out[kept] = '\0';
}

void readRow(const uint8_t *record, const FieldPlace (&places)[kFieldCount], MyIPRecord &row)
{
    copyField(record, places[kStartIp], row.STARTIP, 0);
    copyField(record, places[kEndIp], row.ENDIP, 0);
    copyField(record, places[kStartIpV6], row.STARTIPV6, 0);
    copyField(record, places[kEndIpV6], row.ENDIPV6, 0);
    copyField(record, places[kCountry], row.COUNTRY, CP_GB18030);
    copyField(record, places[kLocal], row.LOCAL, CP_GB18030);
}

using Bound = char (MyIPRecord::*)[20];

// Of the rows whose bounds hold the query, the innermost: a row replaces the
// chosen one only when its range lies within it, so of two ranges that merely
// overlap the earlier row stays, and of equal ranges the later one wins.
const MyIPRecord *innermost(const UserRangeTable &table, const char *query, Bound startField, Bound endField)
{
    const MyIPRecord *chosen = nullptr;
    const char *bestStart = " ";
    const char *bestEnd = "z";
    for (const MyIPRecord &row : table.rows) {
        const char *start = row.*startField;
        const char *end = row.*endField;
        if (std::strcmp(start, query) > 0 || std::strcmp(end, query) < 0 || std::strcmp(start, bestStart) < 0 ||
            std::strcmp(end, bestEnd) > 0)
            continue;
        chosen = &row;
        bestStart = start;
        bestEnd = end;
    }
    return chosen;
}

bool answer(const MyIPRecord *row, AddressRecordW *result)
{
    if (!row)
        return false;
    StoreText(CP_GB18030, row->COUNTRY, result->country);
    StoreText(CP_GB18030, row->LOCAL, result->local);
    return true;
}

}  // namespace

LoadCheck LoadUserRanges(Image image, UserRangeTable &table)
{
    int32_t recordCount;
    int16_t headerLength, recordLength;
    if (!readLe(image, 4, recordCount) || !readLe(image, 8, headerLength) || !readLe(image, 10, recordLength))
        return LoadCheck::kHeaderCutShort;
    if (recordCount < 0)
        return LoadCheck::kNegativeRecordCount;
    if (headerLength < 0)
        return LoadCheck::kNegativeHeaderLength;
    if (recordLength < 1 || recordLength > kMaxRecordLength)
        return LoadCheck::kRecordLengthOutOfRange;

    FieldPlace places[kFieldCount];
    std::size_t position = 1;  // behind the deletion flag
    const std::size_t descriptors = headerLength / kDescriptorSize;
    for (std::size_t k = 1; k < descriptors; ++k) {
        const std::size_t at = k * kDescriptorSize;
        uint8_t length;
        if (!readLe(image, at + 16, length))
            return LoadCheck::kDescriptorsPastEnd;
        const auto *name = reinterpret_cast<const char *>(image.data() + at);
        for (int f = 0; f < kFieldCount; ++f) {
            if (std::strncmp(name, kFieldNames[f], kNameSize) == 0) {
                if (position + length > static_cast<std::size_t>(recordLength))
                    return LoadCheck::kFieldBeyondRecord;
                places[f] = {position, length};
                break;
            }
        }
        position += length;
    }

    // Rows the file does not hold whole are left out rather than read past
    // its end: a truncated table keeps the ranges it still has.
    const std::size_t dataStart = std::min<std::size_t>(headerLength, image.size());
    const std::size_t present = (image.size() - dataStart) / recordLength;
    const std::size_t rows = std::min<std::size_t>(recordCount, present);

    UserRangeTable loaded;
    loaded.rows.assign(rows, MyIPRecord{});
    for (std::size_t i = 0; i < rows; ++i) {
        const uint8_t *record = image.data() + dataStart + i * recordLength;
        if (record[0] == '*')
            continue;
        MyIPRecord &row = loaded.rows[i];
        readRow(record, places, row);
        loaded.ipv4Count += row.STARTIP[0] != '\0';
        loaded.ipv6Count += row.STARTIPV6[0] != '\0';
    }
    table = std::move(loaded);
    return LoadCheck::kPassed;
}

bool GetAddress(const UserRangeTable &table, uint32_t ip, AddressRecordW *result)
{
    char query[kPaddedIpv4Size];
    FormatPaddedIpv4(ip, query);
    return answer(innermost(table, query, &MyIPRecord::STARTIP, &MyIPRecord::ENDIP), result);
}

bool GetAddress(const UserRangeTable &table, Ipv6Address address, AddressRecordW *result)
{
    char query[kIpv6PrefixSize];
    FormatIpv6Prefix(address.high, query);
    return answer(innermost(table, query, &MyIPRecord::STARTIPV6, &MyIPRecord::ENDIPV6), result);
}

}  // namespace tarnwell
