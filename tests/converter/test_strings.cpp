// The converter's tests load databases through the engine, which looks its
// fixed texts up in the module's string table; the round trip compares the
// two databases with each other, so the table's content does not matter.
#include "string_table.h"

namespace tarnwell {

std::span<const StringTableEntry> moduleStringTable()
{
    return {};
}

}  // namespace tarnwell
