/*
 * Keeps a view of the caller's table, not a copy, and scans it in order, so the first entry with
 * the id answers.
 */
#include "string_table.h"

namespace tarnwell {

namespace {
std::span<const StringTableEntry> moduleStrings;
}  // namespace

void UseStringTable(std::span<const StringTableEntry> strings)
{
    moduleStrings = strings;
}

int LoadStringW(unsigned id, tw_wchar_t *buffer, int capacity)
{
    if (capacity <= 0)
        return 0;
    buffer[0] = 0;
    for (const StringTableEntry &entry : moduleStrings) {
        if (entry.id != id)
            continue;
        int n = 0;
        // The last unit is kept for the terminator: capacity 4 cuts "hello" to "hel" and returns
        // 3.
        while (entry.text[n] && n < capacity - 1) {
            buffer[n] = entry.text[n];
            ++n;
        }
        buffer[n] = 0;
        return n;
    }
    return 0;
}

}  // namespace tarnwell
