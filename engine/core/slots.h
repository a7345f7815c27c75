// The table of loaded databases, its reloads and the engine's one lock.
//
// Each slot is one file for one address family. Lookups read the slots through
// a snapshot (snapshot.h) and take no lock. A reload reads, checks and indexes
// its files with no lock held, then publishes a snapshot with its new slots
// while it holds the lock, so a lookup sees every slot of a reload old or
// every slot new, and never waits for a file; the lock keeps reloads in order
// with the lookups that work in the engine's static records. The contents a
// reload replaced are freed once the last lookup that held them has left.
//
// Names here and across the engine (DllMain, its reason codes, slotImage,
// LookupLodeV4, LookupQQWry, ...) are those of the system the engine was
// designed as, and of the platform whose calls it stands in for; they stay so
// that the engine can be read beside that design.
#pragma once

#include "busy_flag.h"
#include "ip_address.h"
#include "load_check.h"
#include "snapshot.h"
#include "tarnwell.h"
#include "tarnwell_engine.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tarnwell {

enum Slot : int {
    kSlotMyIpV4 = 0,
    kSlotQQWryDat = 1,
    kSlotSixlode = 2,
    kSlotMyIpV6 = 3,
    kSlotQQWryDb = 4,
};

// One row per slot (SlotTableEntry, tarnwell_engine.h); slots 5 to 7 are
// never selected.
extern const SlotTableEntry slotTable[kSlotCount];

struct EngineState {
    // Held while a snapshot is published and by the lookups that fill the
    // static records, so that those see no reload between their search and
    // their copy.
    BusyFlag busyFlag;
    // Held by a reload from its first read to its publication, so that reloads
    // take turns: the slots end as the last reload read its files, and no more
    // than one reload's new contents are held at a time. Lookups never take it.
    std::mutex reloadMutex;
    PublishedSnapshot snapshot;
    // What the load check said of each slot's latest file: the reason when it
    // refused the file, kPassed when the file loaded or was never checked
    // (absent, unreadable, or memory ran out). Written and read under busyFlag.
    LoadCheck slotCheck[kSlotCount] = {};
    // Read without the lock by GetRecordCount; each count is written whole.
    std::atomic<uint64_t> slotRecordCount[kSlotCount] = {};
    tw_wchar_t unknownData[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t invalidIp[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t dbNotLoaded[TARNWELL_TEXT_CAPACITY] = {};
    const void *engineModule = nullptr;
};

EngineState &engine();

enum : uint32_t { DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1 };

// Attach: keeps the module, loads the fixed texts of its string table and
// every database of its directory. Detach: frees every image and table once
// the lookups running have left them.
int DllMain(const void *module, uint32_t reason, void *reserved);

uint32_t ReloadDatabaseEx(int32_t mask);
uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path);
uint64_t GetRecordCount(int32_t mask);

}  // namespace tarnwell
