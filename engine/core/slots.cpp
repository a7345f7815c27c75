#include "slots.h"

#include "ipdb.h"
#include "platform.h"
#include "qqwry.h"
#include "string_table.h"
#include "wide_text.h"

#include <mutex>
#include <new>

namespace tarnwell {

constexpr SlotTableEntry slotTable[kSlotCount] = {
    {DB_MYIP_V4, DBTYPE_IPV4 | DBTYPE_DBF, TW_TEXT("MyIP.dbf")},
    {DB_QQWRY_DAT, DBTYPE_IPV4 | DBTYPE_QQWRY, TW_TEXT("QQWry.dat")},
    {DB_SIXLODE, DBTYPE_IPV6 | DBTYPE_IPDB, TW_TEXT("Sixlode.db")},
    {DB_MYIP_V6, DBTYPE_IPV6 | DBTYPE_DBF, TW_TEXT("MyIP.dbf")},
    {DB_QQWRY_DB, DBTYPE_IPV4 | DBTYPE_IPDB, TW_TEXT("QQWry.db")},
    {0, 0, nullptr},
    {0, 0, nullptr},
    {0, 0, nullptr},
};
// The lookups name the slots they read.
static_assert(slotTable[kSlotMyIpV4].slotMask == DB_MYIP_V4 && slotTable[kSlotQQWryDat].slotMask == DB_QQWRY_DAT &&
              slotTable[kSlotSixlode].slotMask == DB_SIXLODE && slotTable[kSlotMyIpV6].slotMask == DB_MYIP_V6 &&
              slotTable[kSlotQQWryDb].slotMask == DB_QQWRY_DB);

namespace {

// One slot's content as a reload reads it, before it takes the lock; once
// swapped in, the content it replaced, to be freed after the lock is released.
struct SlotContent {
    uint32_t loaded = 0;
    // What the load check said (see EngineState::slotCheck).
    LoadCheck check = LoadCheck::kPassed;
    ImageBytes image;
    LookupTables tables;
    UserRangeTable userRanges;
    uint64_t recordCount = 0;
};

bool isDbase(int slot)
{
    return (slotTable[slot].slotType & 0xFFFF) == DBTYPE_DBF;
}

UserRangeTable &userRangesOf(EngineState &state, int slot)
{
    return (slotTable[slot].slotType & DBTYPE_IPV4) ? state.userRangesV4 : state.userRangesV6;
}

// Reads and checks the whole file into `content`; false when the file is
// absent, unreadable or refused.
bool loadFormat(SlotContent &content, const tw_wchar_t *path, uint32_t type)
{
    switch (type & 0xFFFF) {
    case DBTYPE_IPDB: {
        if (!ReadWholeFile(path, kIpdbPadding, content.image))
            return false;
        content.check = CheckIpdbImage(content.image);
        if (content.check != LoadCheck::kPassed)
            return false;
        readLe(Image(content.image), kIpdbRecordCountAt, content.recordCount);
        content.tables = (type & DBTYPE_IPV6) ? BuildLodeTablesV6(content.image) : BuildLodeTablesV4(content.image);
        return true;
    }
    case DBTYPE_QQWRY: {
        QQWryIndex index;
        if (!ReadWholeFile(path, 0, content.image))
            return false;
        content.check = ReadQQWryIndex(content.image, index);
        if (content.check != LoadCheck::kPassed)
            return false;
        content.recordCount = index.count;
        content.tables = BuildQQWryTables(content.image);
        return true;
    }
    case DBTYPE_DBF: {
        if (!(type & (DBTYPE_IPV4 | DBTYPE_IPV6)) || !ReadWholeFile(path, 0, content.image))
            return false;
        content.check = LoadUserRanges(content.image, content.userRanges);
        if (content.check != LoadCheck::kPassed)
            return false;
        // The rows keep their own copies of the texts.
        ImageBytes().swap(content.image);
        content.recordCount = (type & DBTYPE_IPV4) ? content.userRanges.ipv4Count : content.userRanges.ipv6Count;
        return true;
    }
    default:
        return false;
    }
}

// The file `path` read for `slot`, without the lock.
void LoadFile(int slot, const tw_wchar_t *path, SlotContent &content)
{
    try {
        content.loaded = loadFormat(content, path, slotTable[slot].slotType) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        // Not the file's fault: it stays unloaded, but no check refused it.
        content.loaded = 0;
    }
    // Nothing of a file that did not load is kept; its check stays.
    if (!content.loaded) {
        const LoadCheck check = content.check;
        content = SlotContent();
        content.check = check;
    }
}

// With the lock held: `content` becomes the slot's, and what the slot held
// goes into `content`. A file that did not load leaves the slot's earlier
// content and count where they were.
void swapIn(EngineState &state, int slot, SlotContent &content)
{
    state.slotLoaded[slot] = content.loaded;
    state.slotCheck[slot] = content.check;
    if (!content.loaded)
        return;
    if (isDbase(slot)) {
        std::swap(userRangesOf(state, slot), content.userRanges);
    } else {
        state.slotImage[slot].swap(content.image);
        std::swap(state.slotTables[slot], content.tables);
    }
    state.slotRecordCount[slot] = content.recordCount;
}

// Swaps every read slot in under one hold of the lock, so that a lookup sees
// the whole reload or none of it. What the slots held is left in `contents`,
// for the caller to free with the lock released.
uint32_t swapInAll(EngineState &state, SlotContent (&contents)[kSlotCount], uint32_t selected)
{
    uint32_t loaded = 0;
    std::lock_guard lock(state.busyFlag);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!(slotTable[slot].slotMask & selected))
            continue;
        swapIn(state, slot, contents[slot]);
        if (state.slotLoaded[slot])
            loaded |= slotTable[slot].slotMask;
    }
    return loaded;
}

}  // namespace

EngineState &engine()
{
    // Never destroyed: the detach step frees what the state holds, and at exit
    // it may run after static destructors have (a library loaded with dlopen
    // and never closed). Static storage rather than the heap, so that nothing
    // is left behind when the library is unloaded.
    alignas(EngineState) static unsigned char storage[sizeof(EngineState)];
    static EngineState &state = *new (storage) EngineState;
    return state;
}

int DllMain(const void *module, uint32_t reason, void *)
{
    EngineState &state = engine();
    if (reason == DLL_PROCESS_ATTACH) {
        state.engineModule = module;
        LoadStringW(IDS_UNKNOWN_DATA, state.unknownData, TARNWELL_TEXT_CAPACITY);
        LoadStringW(IDS_INVALID_IP, state.invalidIp, TARNWELL_TEXT_CAPACITY);
        LoadStringW(IDS_DB_NOT_LOADED, state.dbNotLoaded, TARNWELL_TEXT_CAPACITY);
        ReloadDatabaseEx(DB_ALL);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Not the reload mutex: a reload stalled on its file must not hold up
        // the process's exit. What the slots held is freed once the lock is
        // released, as after a reload.
        SlotContent released[kSlotCount];
        UserRangeTable releasedV4, releasedV6;
        std::lock_guard lock(state.busyFlag);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            state.slotImage[slot].swap(released[slot].image);
            std::swap(state.slotTables[slot], released[slot].tables);
        }
        std::swap(state.userRangesV4, releasedV4);
        std::swap(state.userRangesV6, releasedV6);
    }
    return 1;
}

uint32_t ReloadDatabaseEx(int32_t mask)
{
    EngineState &state = engine();
    const uint32_t selected = static_cast<uint32_t>(mask) & DB_ALL;
    std::lock_guard reloading(state.reloadMutex);
    tw_wchar_t directory[kMaxPath];
    const bool haveDirectory = GetModuleDirectory(state.engineModule, directory);

    SlotContent contents[kSlotCount];
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!(slotTable[slot].slotMask & selected))
            continue;
        // A path that does not fit the limit is a file that cannot be opened.
        tw_wchar_t path[kMaxPath];
        if (haveDirectory && PathCombineW(path, directory, slotTable[slot].fileName))
            LoadFile(slot, path, contents[slot]);
    }
    return swapInAll(state, contents, selected);
}

uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path)
{
    if (!path)
        return 0;
    EngineState &state = engine();
    std::lock_guard reloading(state.reloadMutex);
    SlotContent contents[kSlotCount];
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slotTable[slot].slotMask & mask)
            LoadFile(slot, path, contents[slot]);
    return swapInAll(state, contents, mask);
}

uint64_t GetRecordCount(int32_t mask)
{
    const EngineState &state = engine();
    uint64_t total = 0;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (static_cast<uint32_t>(mask) & (1u << slot))
            total += state.slotRecordCount[slot];
    return total;
}

}  // namespace tarnwell
