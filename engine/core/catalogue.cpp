// The catalogue: the slot table with what the latest reload left in each slot.
#include "slot_lookup.h"
#include "tarnwell_engine.h"
#include "typed_text.h"

#include <mutex>

namespace tarnwell {
namespace {

// One slot as the lock saw it, before its texts are converted.
struct SlotState {
    bool loaded = false;
    uint64_t recordCount = 0;
    LoadCheck refusal = LoadCheck::kPassed;
    bool editionFound = false;
    tw_wchar_t country[TARNWELL_TEXT_CAPACITY] = {};
    tw_wchar_t local[TARNWELL_TEXT_CAPACITY] = {};
};

// The edition from the slot alone: another slot of the family may answer its
// address first in an ordinary lookup, and its edition is not this file's.
bool searchEdition(const Snapshot &slots, int slot, SlotState &seen)
{
    AddressRecordW record = {seen.country, seen.local};
    const IpAddress &address = slotTable[slot].editionAddress;
    if (address.ipv6())
        return SearchSlot(slots, slot, ToIpv6Address(address), &record);
    return SearchSlot(slots, slot, address.ipv4(), &record);
}

template <class Text>
std::vector<CatalogueEntry<Text>> catalogue()
{
    SlotState seen[kSlotCount];
    {
        // Under the lock no reload publishes, so the snapshot, the counts and
        // the refusals all are one reload's.
        EngineState &state = engine();
        std::lock_guard lock(state.busyFlag);
        const Snapshot &slots = state.snapshot.current();
        for (int slot = 0; slot < kSlotCount; ++slot) {
            seen[slot].refusal = state.slotCheck[slot];
            seen[slot].loaded = slots.slotLoaded[slot] != 0;
            if (!seen[slot].loaded)
                continue;
            seen[slot].recordCount = state.slotRecordCount[slot];
            seen[slot].editionFound = searchEdition(slots, slot, seen[slot]) && NamesAPlace(seen[slot].country);
        }
    }
    std::vector<CatalogueEntry<Text>> entries;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const SlotTableEntry &row = slotTable[slot];
        if (!row.slotMask)
            continue;
        const SlotState &slotSeen = seen[slot];
        LookupResult<Text> edition;
        if (slotSeen.loaded)
            edition = {slotSeen.editionFound ? LookupStatus::kFound : LookupStatus::kNotFound, row.slotMask,
                       TypedText<Text>(slotSeen.country), TypedText<Text>(slotSeen.local)};
        entries.push_back({TypedText<Text>(row.fileName), (row.slotType & DBTYPE_IPV6) ? Family::V6 : Family::V4,
                           row.slotMask, slotSeen.loaded, slotSeen.recordCount, row.editionAddress, std::move(edition),
                           slotSeen.refusal});
    }
    return entries;
}

}  // namespace

std::vector<CatalogueEntry<std::string>> CatalogueUtf8()
{
    return catalogue<std::string>();
}

std::vector<CatalogueEntry<std::u16string>> CatalogueUtf16()
{
    return catalogue<std::u16string>();
}

}  // namespace tarnwell
