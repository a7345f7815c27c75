#include "slots.h"

#include "ipdb.h"
#include "platform.h"
#include "qqwry.h"
#include "string_table.h"
#include "wide_text.h"

#include <memory>
#include <mutex>
#include <new>

namespace tarnwell {

constexpr SlotTableEntry slotTable[kSlotCount] = {
    {DB_MYIP_V4, DBTYPE_IPV4 | DBTYPE_DBF, TW_TEXT("MyIP.dbf"), IpAddress::V4(0xFFFFFFFF)},
    {DB_QQWRY_DAT, DBTYPE_IPV4 | DBTYPE_QQWRY, TW_TEXT("QQWry.dat"), IpAddress::V4(0xFFFFFFFE)},
    {DB_SIXLODE, DBTYPE_IPV6 | DBTYPE_IPDB, TW_TEXT("Sixlode.db"), IpAddress::V6(0xFFFFFFFFFFFFFFFE, 0)},
    {DB_MYIP_V6, DBTYPE_IPV6 | DBTYPE_DBF, TW_TEXT("MyIP.dbf"), IpAddress::V6(0xFFFFFFFFFFFFFFFF, 0)},
    {DB_QQWRY_DB, DBTYPE_IPV4 | DBTYPE_IPDB, TW_TEXT("QQWry.db"), IpAddress::V4(0xFFFFFFFE)},
    {0, 0, nullptr, {}},
    {0, 0, nullptr, {}},
    {0, 0, nullptr, {}},
};
// The lookups name the slots they read.
static_assert(slotTable[kSlotMyIpV4].slotMask == DB_MYIP_V4 && slotTable[kSlotQQWryDat].slotMask == DB_QQWRY_DAT &&
              slotTable[kSlotSixlode].slotMask == DB_SIXLODE && slotTable[kSlotMyIpV6].slotMask == DB_MYIP_V6 &&
              slotTable[kSlotQQWryDb].slotMask == DB_QQWRY_DB);
static_assert(slotTable[kSlotQQWryDb + 1].slotMask == 0);

std::span<const SlotTableEntry> SlotTable()
{
    return std::span(slotTable).first(kSlotQQWryDb + 1);
}

namespace {

// One slot as a reload reads it, before it publishes.
struct SlotLoad {
    uint32_t loaded = 0;
    // What the load check said (see EngineState::slotCheck).
    LoadCheck check = LoadCheck::kPassed;
    std::shared_ptr<SlotContent> content;
    uint64_t recordCount = 0;
    // The file was rewritten all the while it was read: the slot keeps what
    // it had, rather than lose it to a file that is only halfway there.
    bool keep = false;
};

bool readImage(SlotLoad &load, const tw_wchar_t *path, std::size_t padding, ImageBytes &image)
{
    const FileRead read = ReadWholeFile(path, padding, image);
    load.keep = read == FileRead::kChanging;
    return read == FileRead::kRead;
}

// Reads and checks the whole file into `content`; false when the file is
// absent, unreadable or refused.
bool loadFormat(SlotLoad &load, SlotContent &content, const tw_wchar_t *path, uint32_t type)
{
    switch (type & 0xFFFF) {
    case DBTYPE_IPDB: {
        if (!readImage(load, path, kIpdbPadding, content.image))
            return false;
        load.check = CheckIpdbImage(content.image);
        if (load.check != LoadCheck::kPassed)
            return false;
        readLe(Image(content.image), kIpdbRecordCountAt, load.recordCount);
        content.tables = (type & DBTYPE_IPV6) ? BuildLodeTablesV6(content.image) : BuildLodeTablesV4(content.image);
        return true;
    }
    case DBTYPE_QQWRY: {
        QQWryIndex index;
        if (!readImage(load, path, 0, content.image))
            return false;
        load.check = ReadQQWryIndex(content.image, index);
        if (load.check != LoadCheck::kPassed)
            return false;
        load.recordCount = index.count;
        content.tables = BuildQQWryTables(content.image);
        return true;
    }
    case DBTYPE_DBF: {
        if (!(type & (DBTYPE_IPV4 | DBTYPE_IPV6)) || !readImage(load, path, 0, content.image))
            return false;
        const bool ipv4 = type & DBTYPE_IPV4;
        load.check = LoadUserRanges(content.image, content.userRanges, ipv4 ? kUserRangesV4 : kUserRangesV6);
        if (load.check != LoadCheck::kPassed)
            return false;
        // The index keeps its own copies of the texts.
        ImageBytes().swap(content.image);
        load.recordCount = ipv4 ? content.userRanges.ipv4Count : content.userRanges.ipv6Count;
        return true;
    }
    default:
        return false;
    }
}

// The file `path` read for `slot`, without the lock.
void LoadFile(int slot, const tw_wchar_t *path, SlotLoad &load)
{
    try {
        auto content = std::make_shared<SlotContent>();
        if (loadFormat(load, *content, path, slotTable[slot].slotType)) {
            load.loaded = 1;
            load.content = std::move(content);
        }
    } catch (const std::bad_alloc &) {
        // Not the file's fault: it stays unloaded, but no check refused it.
    }
    // Nothing of a file that did not load is kept; its check stays.
    if (!load.loaded) {
        load.content.reset();
        load.recordCount = 0;
    }
}

// Publishes every read slot in one snapshot, so that a lookup sees the whole
// reload or none of it. A file that did not load leaves its slot's earlier
// content and count where they were, and one that kept changing the whole
// slot as it was. The snapshot replaced is freed once no
// lookup holds it, with the lock released.
uint32_t publishAll(EngineState &state, SlotLoad (&loads)[kSlotCount], uint32_t selected)
{
    Snapshot *replaced;
    uint32_t loaded = 0;
    {
        std::lock_guard lock(state.busyFlag);
        std::unique_ptr<Snapshot> next;
        try {
            next = std::make_unique<Snapshot>(state.snapshot.current());
        } catch (const std::bad_alloc &) {
            return 0;
        }
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (!(slotTable[slot].slotMask & selected))
                continue;
            SlotLoad &load = loads[slot];
            if (load.keep)
                continue;
            next->slotLoaded[slot] = load.loaded;
            state.slotCheck[slot] = load.check;
            if (!load.loaded)
                continue;
            next->slotContent[slot] = std::move(load.content);
            state.slotRecordCount[slot] = load.recordCount;
            loaded |= slotTable[slot].slotMask;
        }
        replaced = state.snapshot.publish(std::move(next));
    }
    state.snapshot.retire(replaced);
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
        // the process's exit. What the slots held is freed once no lookup
        // holds it, as after a reload.
        Snapshot *replaced;
        {
            std::lock_guard lock(state.busyFlag);
            replaced = state.snapshot.publishEmpty();
        }
        state.snapshot.retire(replaced);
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

    SlotLoad loads[kSlotCount];
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!(slotTable[slot].slotMask & selected))
            continue;
        // A path that does not fit the limit is a file that cannot be opened.
        tw_wchar_t path[kMaxPath];
        if (haveDirectory && PathCombineW(path, directory, slotTable[slot].fileName))
            LoadFile(slot, path, loads[slot]);
    }
    return publishAll(state, loads, selected);
}

uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path)
{
    if (!path)
        return 0;
    EngineState &state = engine();
    std::lock_guard reloading(state.reloadMutex);
    SlotLoad loads[kSlotCount];
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slotTable[slot].slotMask & mask)
            LoadFile(slot, path, loads[slot]);
    return publishAll(state, loads, mask);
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
