// The table of loaded databases, its reloads and the engine's one lock.
//
// Each slot is one file for one address family. A lookup holds the lock while
// it reads the slots. A reload reads, checks and indexes its files with no lock
// held, then holds the lock only while it swaps the new contents in, so a
// lookup sees every slot of a reload old or every slot new, and never waits
// for a file; the contents swapped out are freed after the lock is released.
//
// Names here and across the engine (DllMain, its reason codes, slotImage,
// LookupLodeV4, LookupQQWry, ...) are those of the system the engine was
// designed as, and of the platform whose calls it stands in for; they stay so
// that the engine can be read beside that design.
#pragma once

#include "busy_flag.h"
#include "large_pages.h"
#include "load_check.h"
#include "lookup_tables.h"
#include "tarnwell.h"
#include "user_ranges.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tarnwell {

constexpr int kSlotCount = 8;

enum Slot : int {
    kSlotMyIpV4 = 0,
    kSlotQQWryDat = 1,
    kSlotSixlode = 2,
    kSlotMyIpV6 = 3,
    kSlotQQWryDb = 4,
};

// One row per slot; slots 5 to 7 are never selected. The column names are
// the system's own.
struct SlotTableEntry {
    uint32_t slotMask;           // the DB_* bit that selects the slot
    uint32_t slotType;           // DBTYPE_* family and format of its file
    const tw_wchar_t *fileName;  // its file in the module directory
};
extern const SlotTableEntry slotTable[kSlotCount];

struct EngineState {
    BusyFlag busyFlag;
    // Held by a reload from its first read to its swap, so that reloads take
    // turns: the slots end as the last reload read its files, and no more
    // than one reload's new contents are held at a time. Lookups never take it.
    std::mutex reloadMutex;
    uint32_t slotLoaded[kSlotCount] = {};
    // What the load check said of each slot's latest file: the reason when it
    // refused the file, kPassed when the file loaded or was never checked
    // (absent, unreadable, or memory ran out).
    LoadCheck slotCheck[kSlotCount] = {};
    ImageBytes slotImage[kSlotCount];
    // Built with each image, for faster lookups in it.
    LookupTables slotTables[kSlotCount];
    // Read without the lock by GetRecordCount; each count is written whole.
    std::atomic<uint64_t> slotRecordCount[kSlotCount] = {};
    UserRangeTable userRangesV4;
    UserRangeTable userRangesV6;
    tw_wchar_t unknownData[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t invalidIp[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t dbNotLoaded[TARNWELL_TEXT_CAPACITY] = {};
    const void *engineModule = nullptr;
};

EngineState &engine();

enum : uint32_t { DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1 };

// Attach: keeps the module, loads the fixed texts of its string table and
// every database of its directory. Detach: frees every image and table.
int DllMain(const void *module, uint32_t reason, void *reserved);

uint32_t ReloadDatabaseEx(int32_t mask);
uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path);
uint64_t GetRecordCount(int32_t mask);

}  // namespace tarnwell
