// The fixed texts a deliverable carries, looked up by id as a resource string
// table is. Each program that links the engine defines moduleStringTable() with
// its own entries (a program without texts returns an empty table).
#pragma once

#include "tarnwell.h"

#include <span>

namespace tarnwell {

enum : unsigned {
    IDS_UNKNOWN_DATA = 10000,
    IDS_INVALID_IP = 10001,
    IDS_DB_NOT_LOADED = 10002,
};

struct StringTableEntry {
    unsigned id;
    const tw_wchar_t *text;
};

std::span<const StringTableEntry> moduleStringTable();

// Copies the text `id` into buffer (capacity units, terminator included) and
// returns its length; an id the table lacks leaves the buffer empty.
int LoadStringW(unsigned id, tw_wchar_t *buffer, int capacity);

}  // namespace tarnwell
