/*
 * Starts and stops the engine from within a program by calling DllMain directly, and reports its
 * fixed texts and load checks. Until AttachEngine has run, the fixed texts are empty.
 */
#include "tarnwell_embedded.h"

#include "slots.h"
#include "string_table.h"
#include "wide_text.h"

#include <mutex>

namespace tarnwell {

void AttachEngine(std::span<const StringTableEntry> strings)
{
    // Must come first: the attach step loads the fixed texts through LoadStringW.
    UseStringTable(strings);
    // A null module is the program itself: its directory holds the databases.
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}

void DetachEngine()
{
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
}

const tw_wchar_t *FixedText(unsigned id)
{
    const EngineState &state = engine();
    switch (id) {
    case IDS_UNKNOWN_DATA:
        return state.unknownData;
    case IDS_INVALID_IP:
        return state.invalidIp;
    case IDS_DB_NOT_LOADED:
        return state.dbNotLoaded;
    default:
        return TW_TEXT("");
    }
}

LoadCheck DatabaseLoadCheck(uint32_t database)
{
    EngineState &state = engine();
    std::lock_guard lock(state.busyFlag);
    // The mask must equal one slot's exactly; a combination of databases matches none and gives
    // kPassed.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slotTable[slot].slotMask == database)
            return state.slotCheck[slot];
    return LoadCheck::kPassed;
}

}  // namespace tarnwell
