// Ostrel carries no fixed texts: the engine's text lookups find nothing here,
// so a lookup without a database of its family answers with two empty texts.
#include "string_table.h"

namespace tarnwell {

std::span<const StringTableEntry> moduleStringTable()
{
    return {};
}

}  // namespace tarnwell
