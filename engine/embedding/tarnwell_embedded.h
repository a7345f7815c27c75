// For programs that carry the engine inside instead of loading the shared
// library (Quillet, Ostrel, the engine's tests): the two steps the library's
// loader takes on their behalf, and the engine's fixed texts.
//
// The names of the fixed texts' ids follow the resource ids of the platform
// the engine was designed for.
#pragma once

#include "load_check.h"
#include "tarnwell.h"

#include <cstdint>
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

// Attaches the engine as the library's loader does: loads the fixed texts and
// every database of the program's directory. `strings` is the program's string
// table, to stay alive until the next attach; empty by default, for a program
// without texts. On Windows the program's STRINGTABLE resource answers instead.
void AttachEngine(std::span<const StringTableEntry> strings = {});

// Frees every image, table and row; the engine can attach again.
void DetachEngine();

// The fixed text `id` as the last attach loaded it: empty when the program's
// table lacks it, or before any attach.
const tw_wchar_t *FixedText(unsigned id);

// What the load check said of the file of `database` (one DB_* bit) at its
// latest reload, so that a program can name a file that is there but was
// refused, and why: the reason when the check refused it; kPassed when the
// file loaded, or was absent or unreadable, or for a mask that is not one
// database's bit.
LoadCheck DatabaseLoadCheck(uint32_t database);

}  // namespace tarnwell
