#include "qqwry_dump.h"

#include "address_text.h"
#include "qqwry.h"

#include <string_view>

namespace tarnwell {
namespace {

void appendAddress(std::string &text, uint32_t ip)
{
    char padded[kPaddedIpv4Size];
    FormatPaddedIpv4(ip, padded);
    text.append(padded, kPaddedIpv4Size - 1);
}

// A TAB, CR or LF inside a text would split its line or its fields for the
// next stage. GB18030 never uses these bytes inside a multi-byte character, so
// they can be replaced byte by byte.
bool appendField(std::string &text, std::string_view field)
{
    const std::size_t at = text.size();
    text.append(field);
    bool cleaned = false;
    for (auto it = text.begin() + static_cast<std::ptrdiff_t>(at); it != text.end(); ++it) {
        if (*it == '\t' || *it == '\r' || *it == '\n') {
            *it = ' ';
            cleaned = true;
        }
    }
    return cleaned;
}

}  // namespace

LoadCheck DumpQQWry(Image image, std::string &text, DumpSummary &summary)
{
    QQWryIndex index;
    if (const LoadCheck check = ReadQQWryIndex(image, index); check != LoadCheck::kPassed)
        return check;
    summary = {};
    summary.entries = index.count;
    // About 60 bytes a line; reserving spares the copies of a growing buffer.
    text.reserve(text.size() + std::size_t{index.count} * 64);
    text.append("STARTIP\tENDIP\tCOUNTRY\tLOCAL\r\n");
    for (uint32_t i = 0; i < index.count; ++i) {
        const QQWryEntry entry = QQWryEntryAt(image, index, i);
        // A range whose record cannot be read still gets its line, with empty
        // texts: left out, it would take the answer of the range before it,
        // where QQWry.dat itself answers nothing.
        QQWryTexts texts;
        if (!ResolveQQWryRecord(image, entry.recordOffset, texts)) {
            texts = {};
            if (summary.unreadable++ == 0)
                summary.firstUnreadable = i;
        }
        const uint32_t end = i + 1 < index.count ? QQWryEntryAt(image, index, i + 1).start - 1 : 0xFFFFFFFFu;
        appendAddress(text, entry.start);
        text.push_back('\t');
        appendAddress(text, end);
        text.push_back('\t');
        const bool countryCleaned = appendField(text, texts.country);
        text.push_back('\t');
        const bool localCleaned = appendField(text, texts.local);
        text.append("\r\n");
        summary.cleanedTexts += countryCleaned + localCleaned;
    }
    return LoadCheck::kPassed;
}

}  // namespace tarnwell
