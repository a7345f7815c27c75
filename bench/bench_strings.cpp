/*
 * Gives a program that links it a string table without entries.
 */
#include "string_table.h"

namespace tarnwell {

std::span<const StringTableEntry> moduleStringTable()
{
    return {};
}

}  // namespace tarnwell
