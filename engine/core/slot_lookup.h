// The engine's order of precedence over the slots of one snapshot, shared by
// the C lookups (exports.cpp) and the typed ones (typed_lookup.cpp). Inline:
// called out of line, as the compiler chose once the IPv6 lookups tested for
// an IPv4 address inside, every IPv6 lookup paid more for the call than for
// the test.
#pragma once

#include "embedded_ipv4.h"
#include "ipdb.h"
#include "qqwry.h"
#include "slots.h"
#include "tarnwell_engine.h"
#include "user_ranges.h"

#include <algorithm>

namespace tarnwell {

// What one lookup did to the record: which status, from which slot.
struct SlotAnswer {
    LookupStatus status;
    uint32_t database;
};

// The search of one loaded slot alone; false, with `result` untouched, when
// the slot has no range for the address or cannot read its record.
[[gnu::always_inline]] inline bool SearchSlot(const Snapshot &slots, int slot, uint32_t ip, AddressRecordW *result)
{
    SlotContent &content = *slots.slotContent[slot];
    switch (slot) {
    case kSlotMyIpV4:
        return GetAddress(content.userRanges, ip, result);
    case kSlotQQWryDb:
        return LookupLodeV4(ip, result, content.image, content.tables);
    case kSlotQQWryDat:
        return LookupQQWry(content.image, ip, result, content.tables);
    default:
        return false;
    }
}

[[gnu::always_inline]] inline bool SearchSlot(const Snapshot &slots, int slot, Ipv6Address address,
                                              AddressRecordW *result)
{
    SlotContent &content = *slots.slotContent[slot];
    switch (slot) {
    case kSlotMyIpV6:
        return GetAddress(content.userRanges, address, result);
    case kSlotSixlode:
        return LookupLodeV6(address, result, content.image, content.tables);
    default:
        return false;
    }
}

// The family's database: its search answers for good, even when it finds
// nothing and the texts stay as they were.
template <class Address>
[[gnu::always_inline]] inline SlotAnswer AnswerFrom(const Snapshot &slots, int slot, Address address,
                                                    AddressRecordW *result)
{
    const bool found = SearchSlot(slots, slot, address, result);
    return {found ? LookupStatus::kFound : LookupStatus::kNotFound, slotTable[slot].slotMask};
}

[[gnu::always_inline]] inline SlotAnswer AnswerUnknown(const EngineState &state, AddressRecordW *result)
{
    std::copy(std::begin(state.unknownData), std::end(state.unknownData), result->country);
    result->local[0] = 0;
    return {LookupStatus::kNoDatabase, 0};
}

// The user's ranges come first and fall through when none holds the address.
// A loaded slot always has its content.
[[gnu::always_inline]] inline SlotAnswer LookupIn(const EngineState &state, const Snapshot &slots, uint32_t ip,
                                                  AddressRecordW *result)
{
    if (slots.slotLoaded[kSlotMyIpV4] && SearchSlot(slots, kSlotMyIpV4, ip, result))
        return {LookupStatus::kFound, DB_MYIP_V4};
    if (slots.slotLoaded[kSlotQQWryDb])
        return AnswerFrom(slots, kSlotQQWryDb, ip, result);
    if (slots.slotLoaded[kSlotQQWryDat])
        return AnswerFrom(slots, kSlotQQWryDat, ip, result);
    return AnswerUnknown(state, result);
}

// An IPv6 address that carries an IPv4 one answers exactly as a lookup of
// that IPv4 address, the user's IPv4 ranges first, so that an address answers
// the same in each of its forms. The user's IPv6 ranges, kept by /64 prefix,
// could not tell apart the IPv4 addresses of a mapped or NAT64 block anyway.
[[gnu::always_inline]] inline SlotAnswer LookupIn(const EngineState &state, const Snapshot &slots, Ipv6Address address,
                                                  AddressRecordW *result)
{
    if (uint32_t ip; EmbeddedIpv4(address, ip)) [[unlikely]]
        return LookupIn(state, slots, ip, result);
    if (slots.slotLoaded[kSlotMyIpV6] && SearchSlot(slots, kSlotMyIpV6, address, result))
        return {LookupStatus::kFound, DB_MYIP_V6};
    if (slots.slotLoaded[kSlotSixlode])
        return AnswerFrom(slots, kSlotSixlode, address, result);
    return AnswerUnknown(state, result);
}

[[gnu::always_inline]] inline SlotAnswer LookupIn(const EngineState &state, const Snapshot &slots,
                                                  const IpAddress &address, AddressRecordW *result)
{
    if (address.ipv6())
        return LookupIn(state, slots, ToIpv6Address(address), result);
    return LookupIn(state, slots, address.ipv4(), result);
}

}  // namespace tarnwell
