// The fixed texts a deliverable carries, looked up by id as a resource string
// table is. The library and the programs that carry the engine hand their
// table over before attaching; until then it is empty.
#pragma once

#include "tarnwell_embedded.h"

#include <span>

namespace tarnwell {

void UseStringTable(std::span<const StringTableEntry> strings);

// Copies the text `id` into buffer (capacity units, terminator included) and
// returns its length; an id the table lacks leaves the buffer empty. The name
// follows the platform call it stands in for.
int LoadStringW(unsigned id, tw_wchar_t *buffer, int capacity);

}  // namespace tarnwell
