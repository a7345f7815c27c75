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

bool loadImageSlot(EngineState &state, int slot, ImageBytes &&image, LookupTables &&tables, uint64_t recordCount)
{
    state.slotImage[slot] = std::move(image);
    state.slotTables[slot] = std::move(tables);
    state.slotRecordCount[slot] = recordCount;
    return true;
}

// Reads and checks the whole file first: a file that is rejected, for any
// reason, leaves the slot's earlier content and count where they were.
bool loadFormat(EngineState &state, int slot, const tw_wchar_t *path, uint32_t type, LoadCheck &check)
{
    ImageBytes image;
    switch (type & 0xFFFF) {
    case DBTYPE_IPDB: {
        if (!ReadWholeFile(path, kIpdbPadding, image))
            return false;
        check = CheckIpdbImage(image);
        if (check != LoadCheck::kPassed)
            return false;
        uint64_t count = 0;
        readLe(Image(image), kIpdbRecordCountAt, count);
        LookupTables tables = (type & DBTYPE_IPV6) ? BuildLodeTablesV6(image) : BuildLodeTablesV4(image);
        return loadImageSlot(state, slot, std::move(image), std::move(tables), count);
    }
    case DBTYPE_QQWRY: {
        QQWryIndex index;
        if (!ReadWholeFile(path, 0, image))
            return false;
        check = ReadQQWryIndex(image, index);
        if (check != LoadCheck::kPassed)
            return false;
        return loadImageSlot(state, slot, std::move(image), BuildQQWryTables(image), index.count);
    }
    case DBTYPE_DBF: {
        UserRangeTable table;
        if (!(type & (DBTYPE_IPV4 | DBTYPE_IPV6)) || !ReadWholeFile(path, 0, image))
            return false;
        check = LoadUserRanges(image, table);
        if (check != LoadCheck::kPassed)
            return false;
        const bool v4 = type & DBTYPE_IPV4;
        (v4 ? state.userRangesV4 : state.userRangesV6) = std::move(table);
        state.slotRecordCount[slot] = v4 ? state.userRangesV4.ipv4Count : state.userRangesV6.ipv6Count;
        return true;
    }
    default:
        return false;
    }
}

// Returns 1 when the file became the slot's content, else 0, and keeps what
// its load check said.
uint32_t LoadFile(EngineState &state, int slot, const tw_wchar_t *path)
{
    LoadCheck check = LoadCheck::kPassed;
    bool loaded = false;
    try {
        loaded = loadFormat(state, slot, path, slotTable[slot].slotType, check);
    } catch (const std::bad_alloc &) {
        // Not the file's fault: it stays unloaded, but no check refused it.
    }
    state.slotCheck[slot] = check;
    return loaded ? 1 : 0;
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
        std::lock_guard lock(state.busyFlag);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            ImageBytes().swap(state.slotImage[slot]);
            state.slotTables[slot] = {};
        }
        state.userRangesV4 = {};
        state.userRangesV6 = {};
    }
    return 1;
}

uint32_t ReloadDatabaseEx(int32_t mask)
{
    EngineState &state = engine();
    mask &= DB_ALL;
    tw_wchar_t directory[kMaxPath];
    const bool haveDirectory = GetModuleDirectory(state.engineModule, directory);

    std::lock_guard lock(state.busyFlag);
    uint32_t loaded = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!(slotTable[slot].slotMask & static_cast<uint32_t>(mask)))
            continue;
        // A path that does not fit the limit is a file that cannot be opened.
        tw_wchar_t path[kMaxPath];
        const bool havePath = haveDirectory && PathCombineW(path, directory, slotTable[slot].fileName);
        state.slotLoaded[slot] = havePath ? LoadFile(state, slot, path) : 0;
        if (!havePath)
            state.slotCheck[slot] = LoadCheck::kPassed;
        if (state.slotLoaded[slot])
            loaded |= slotTable[slot].slotMask;
    }
    return loaded;
}

uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path)
{
    if (!path)
        return 0;
    EngineState &state = engine();
    std::lock_guard lock(state.busyFlag);
    uint32_t loaded = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!(slotTable[slot].slotMask & mask))
            continue;
        state.slotLoaded[slot] = LoadFile(state, slot, path);
        if (state.slotLoaded[slot])
            loaded |= slotTable[slot].slotMask;
    }
    return loaded;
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
