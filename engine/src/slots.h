// The table of loaded databases, its reloads and the engine's one lock.
//
// Each slot is one file for one address family. A lookup holds the lock while
// it reads the slots, and a reload while it replaces them, so a lookup never
// sees a slot half replaced.
#pragma once

#include "busy_flag.h"
#include "large_pages.h"
#include "load_refusal.h"
#include "lookup_tables.h"
#include "tarnwell.h"
#include "user_ranges.h"

#include <atomic>
#include <cstdint>

namespace tarnwell {

constexpr int kSlotCount = 8;

enum Slot : int {
    kSlotMyIpV4 = 0,
    kSlotQQWryDat = 1,
    kSlotSixlode = 2,
    kSlotMyIpV6 = 3,
    kSlotQQWryDb = 4,
};

extern const uint32_t slotType[kSlotCount];
extern const uint32_t slotMask[kSlotCount];

struct EngineState {
    BusyFlag busyFlag;
    uint32_t slotLoaded[kSlotCount] = {};
    // Why the latest load of each slot refused its file; None when it loaded.
    LoadRefusal slotRefusal[kSlotCount] = {};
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
