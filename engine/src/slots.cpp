#include "slots.h"

#include "ipdb.h"
#include "platform.h"
#include "qqwry.h"
#include "string_table.h"
#include "wide_text.h"

#include <mutex>
#include <new>

namespace tarnwell {

const uint32_t slotType[kSlotCount] = {
    DBTYPE_IPV4 | DBTYPE_DBF, DBTYPE_IPV4 | DBTYPE_QQWRY, DBTYPE_IPV6 | DBTYPE_IPDB,
    DBTYPE_IPV6 | DBTYPE_DBF, DBTYPE_IPV4 | DBTYPE_IPDB,  0, 0, 0,
};
const uint32_t slotMask[kSlotCount] = {DB_MYIP_V4, DB_QQWRY_DAT, DB_SIXLODE, DB_MYIP_V6, DB_QQWRY_DB, 0, 0, 0};

namespace {

const tw_wchar_t *const kSlotFileName[kSlotCount] = {
    TW_TEXT("MyIP.dbf"), TW_TEXT("QQWry.dat"), TW_TEXT("Sixlode.db"), TW_TEXT("MyIP.dbf"), TW_TEXT("QQWry.db"),
    nullptr, nullptr, nullptr,
};

bool loadImageSlot(EngineState &state, int slot, ImageBytes &&image, LookupTables &&tables,
                   uint64_t recordCount)
{
    state.slotImage[slot] = std::move(image);
    state.slotTables[slot] = std::move(tables);
    state.slotRecordCount[slot] = recordCount;
    return true;
}

// Reads and checks the whole file first: a file that is rejected, for any
// reason, leaves the slot's earlier content and count where they were.
bool loadFormat(EngineState &state, int slot, const tw_wchar_t *path, uint32_t type, LoadRefusal &why)
{
    ImageBytes image;
    switch (type & 0xFFFF) {
    case DBTYPE_IPDB: {
        if (!ReadWholeFile(path, kIpdbPadding, image))
            return Refuse(&why, LoadRefusal::Unreadable);
        if (!CheckIpdbImage(image, &why))
            return false;
        uint64_t count = 0;
        readLe(Image(image), 8, count);
        LookupTables tables = (type & DBTYPE_IPV6) ? BuildLodeTablesV6(image) : BuildLodeTablesV4(image);
        return loadImageSlot(state, slot, std::move(image), std::move(tables), count);
    }
    case DBTYPE_QQWRY: {
        QQWryIndex index;
        if (!ReadWholeFile(path, 0, image))
            return Refuse(&why, LoadRefusal::Unreadable);
        if (!ReadQQWryIndex(image, index, &why))
            return false;
        return loadImageSlot(state, slot, std::move(image), BuildQQWryTables(image), index.count);
    }
    case DBTYPE_DBF: {
        UserRangeTable table;
        if (!(type & (DBTYPE_IPV4 | DBTYPE_IPV6)))
            return false;
        if (!ReadWholeFile(path, 0, image))
            return Refuse(&why, LoadRefusal::Unreadable);
        if (!LoadUserRanges(image, table, &why))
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

// Returns 1 when the file became the slot's content, else 0, and keeps why not.
uint32_t LoadFile(EngineState &state, int slot, const tw_wchar_t *path)
{
    LoadRefusal why = LoadRefusal::None;
    bool loaded = false;
    try {
        loaded = loadFormat(state, slot, path, slotType[slot], why);
    } catch (const std::bad_alloc &) {
        why = LoadRefusal::OutOfMemory;
    }
    state.slotRefusal[slot] = loaded ? LoadRefusal::None : why;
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
        if (!(slotMask[slot] & static_cast<uint32_t>(mask)))
            continue;
        // A path that does not fit the limit is a file that cannot be opened.
        tw_wchar_t path[kMaxPath];
        const bool havePath = haveDirectory && PathCombineW(path, directory, kSlotFileName[slot]);
        state.slotLoaded[slot] = havePath ? LoadFile(state, slot, path) : 0;
        if (!havePath)
            state.slotRefusal[slot] = LoadRefusal::Unreadable;
        if (state.slotLoaded[slot])
            loaded |= slotMask[slot];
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
        if (!(slotMask[slot] & mask))
            continue;
        state.slotLoaded[slot] = LoadFile(state, slot, path);
        if (state.slotLoaded[slot])
            loaded |= slotMask[slot];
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
