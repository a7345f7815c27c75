// The library's C face: argument checks and conversions around the engine.
// Nothing here throws or allocates.
#include "address_text.h"
#include "codepage.h"
#include "embedded_ipv4.h"
#include "ipdb.h"
#include "platform.h"
#include "qqwry.h"
#include "slots.h"
#include "tarnwell.h"
#include "user_ranges.h"

#include <algorithm>
#include <mutex>

using namespace tarnwell;

namespace {

tw_wchar_t staticCountryW[TARNWELL_TEXT_CAPACITY];
tw_wchar_t staticLocalW[TARNWELL_TEXT_CAPACITY];
char staticCountryA[TARNWELL_TEXT_CAPACITY];
char staticLocalA[TARNWELL_TEXT_CAPACITY];
AddressRecordW staticResultW = {staticCountryW, staticLocalW};
AddressRecordA staticResultA = {staticCountryA, staticLocalA};

void answerUnknown(const EngineState &state, AddressRecordW *result)
{
    std::copy(std::begin(state.unknownData), std::end(state.unknownData), result->country);
    result->local[0] = 0;
}

// The core lookups, in one snapshot of the slots. The user's ranges come first
// and fall through when none holds the address; the databases after them
// answer for good, even when their search finds nothing and the texts stay as
// they were. A loaded slot always has its content.
void lookupIn(const EngineState &state, const Snapshot &slots, uint32_t ip, AddressRecordW *result)
{
    if (slots.slotLoaded[kSlotMyIpV4] && GetAddress(slots.slotContent[kSlotMyIpV4]->userRanges, ip, result))
        return;
    if (slots.slotLoaded[kSlotQQWryDb]) {
        SlotContent &db = *slots.slotContent[kSlotQQWryDb];
        LookupLodeV4(ip, result, db.image, db.tables);
    } else if (slots.slotLoaded[kSlotQQWryDat]) {
        SlotContent &dat = *slots.slotContent[kSlotQQWryDat];
        LookupQQWry(dat.image, ip, result, dat.tables);
    } else {
        answerUnknown(state, result);
    }
}

// An IPv6 address that carries an IPv4 one answers exactly as a lookup of
// that IPv4 address, the user's IPv4 ranges first, so that an address answers
// the same in each of its forms. The user's IPv6 ranges, kept by /64 prefix,
// could not tell apart the IPv4 addresses of a mapped or NAT64 block anyway.
// Kept inline: called out of line, as the compiler chose once the test was
// added, every IPv6 lookup paid more for the call than for the test.
[[gnu::always_inline]] inline void lookupIn(const EngineState &state, const Snapshot &slots, Ipv6Address address,
                                            AddressRecordW *result)
{
    if (uint32_t ip; EmbeddedIpv4(address, ip)) [[unlikely]]
        return lookupIn(state, slots, ip, result);
    if (slots.slotLoaded[kSlotMyIpV6] && GetAddress(slots.slotContent[kSlotMyIpV6]->userRanges, address, result))
        return;
    if (slots.slotLoaded[kSlotSixlode]) {
        SlotContent &six = *slots.slotContent[kSlotSixlode];
        LookupLodeV6(address, result, six.image, six.tables);
    } else {
        answerUnknown(state, result);
    }
}

// Into the caller's record: no lock, only the snapshot current at the start.
template <class Address>
int32_t lookupWide(Address address, AddressRecordW *result)
{
    if (!result)
        return 0;
    EngineState &state = engine();
    const PublishedSnapshot::Reader slots(state.snapshot);
    lookupIn(state, *slots, address, result);
    return 2;
}

// Into staticResultW, under the lock that orders every writer of it. No
// snapshot is replaced while the lock is held, so the current one needs no
// mark of its own.
template <class Address>
void lookupStaticW(Address address)
{
    EngineState &state = engine();
    std::lock_guard lock(state.busyFlag);
    lookupIn(state, state.snapshot.current(), address, &staticResultW);
}

// The narrow forms work in staticResultW and convert under the same lock, so
// no other lookup can change it between the search and the copy. A text too
// long for the caller's 256 bytes keeps its longest whole-character prefix.
template <class Address>
int32_t lookupNarrow(Address address, AddressRecordA *result)
{
    if (!result)
        return 0;
    EngineState &state = engine();
    std::lock_guard lock(state.busyFlag);
    lookupIn(state, state.snapshot.current(), address, &staticResultW);
    WideRecordToMultiByte(CP_ACP, staticResultW, *result, TARNWELL_TEXT_CAPACITY);
    return 2;
}

Ipv6Address readIpv6W(const tw_wchar_t *text)
{
    Ipv6Address number{};
    StrToIpv6W(&number, text);
    return number;
}

Ipv6Address readIpv6A(const char *text)
{
    Ipv6Address number{};
    StrToIpv6A(&number, text);
    return number;
}

// Whatever is not IPv6 is read as IPv4, with no further test: callers that
// want to refuse other text test it first.
template <class Lookup>
int32_t lookupTextW(const tw_wchar_t *text, Lookup lookup)
{
    if (uint32_t ip; tarnwell::ReadPlainDottedW(text, ip))
        return lookup(ip);
    if (Ipv6Address number; tarnwell::ReadPlainIpv6W(text, number))
        return lookup(number);
    if (tarnwell::IsIpv6W(text))
        return lookup(readIpv6W(text));
    return lookup(StrToIpv4W(text));
}

}  // namespace

extern "C" {

TARNWELL_API int32_t LookupAddressIntV4W(uint32_t ip, AddressRecordW *result)
{
    return lookupWide(ip, result);
}

TARNWELL_API int32_t LookupAddressIntV6W(Ipv6Address address, AddressRecordW *result)
{
    return lookupWide(address, result);
}

TARNWELL_API int32_t LookupAddressIntV4A(uint32_t ip, AddressRecordA *result)
{
    return lookupNarrow(ip, result);
}

TARNWELL_API int32_t LookupAddressIntV6A(Ipv6Address address, AddressRecordA *result)
{
    return lookupNarrow(address, result);
}

TARNWELL_API int32_t LookupAddressW(const tw_wchar_t *text, AddressRecordW *result)
{
    if (!text || !result)
        return 0;
    return lookupTextW(text, [result](auto address) { return lookupWide(address, result); });
}

TARNWELL_API int32_t LookupAddressA(const char *text, AddressRecordA *result)
{
    if (!text || !result)
        return 0;
    if (uint32_t ip; tarnwell::ReadPlainDottedA(text, ip))
        return lookupNarrow(ip, result);
    if (Ipv6Address number; tarnwell::ReadPlainIpv6A(text, number))
        return lookupNarrow(number, result);
    if (tarnwell::IsIpv6A(text))
        return lookupNarrow(readIpv6A(text), result);
    return lookupNarrow(StrToIpv4A(text), result);
}

TARNWELL_API AddressRecordW *GetAddressW(const tw_wchar_t *text)
{
    if (text)
        lookupTextW(text, [](auto address) {
            lookupStaticW(address);
            return 2;
        });
    return &staticResultW;
}

TARNWELL_API AddressRecordA *GetAddressA(const char *text)
{
    LookupAddressA(text, &staticResultA);
    return &staticResultA;
}

TARNWELL_API AddressRecordW *GetAddressIntV4W(uint32_t ip)
{
    lookupStaticW(ip);
    return &staticResultW;
}

TARNWELL_API AddressRecordW *GetAddressIntV6W(Ipv6Address address)
{
    lookupStaticW(address);
    return &staticResultW;
}

TARNWELL_API AddressRecordA *GetAddressIntV4A(uint32_t ip)
{
    LookupAddressIntV4A(ip, &staticResultA);
    return &staticResultA;
}

TARNWELL_API AddressRecordA *GetAddressIntV6A(Ipv6Address address)
{
    LookupAddressIntV6A(address, &staticResultA);
    return &staticResultA;
}

TARNWELL_API uint64_t GetRecordCount(int32_t mask)
{
    return tarnwell::GetRecordCount(mask);
}

TARNWELL_API uint32_t ReloadDatabase(void)
{
    return tarnwell::ReloadDatabaseEx(DB_ALL);
}

TARNWELL_API uint32_t ReloadDatabaseEx(int32_t mask)
{
    return tarnwell::ReloadDatabaseEx(mask);
}

TARNWELL_API uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path)
{
    return tarnwell::ReloadDatabaseWithPathW(mask, path);
}

// A path that does not fit the 260 units once converted cannot be opened.
TARNWELL_API uint32_t ReloadDatabaseWithPathA(uint32_t mask, const char *path)
{
    if (!path)
        return 0;
    tw_wchar_t widePath[kMaxPath];
    if (multiByteToWide(CP_ACP, path, -1, widePath, kMaxPath) == 0)
        widePath[0] = 0;
    return tarnwell::ReloadDatabaseWithPathW(mask, widePath);
}

TARNWELL_API bool IsIpv4A(const char *text)
{
    return tarnwell::IsIpv4A(text);
}

TARNWELL_API bool IsIpv4W(const tw_wchar_t *text)
{
    return tarnwell::IsIpv4W(text);
}

TARNWELL_API bool IsIpv6A(const char *text)
{
    return tarnwell::IsIpv6A(text);
}

TARNWELL_API bool IsIpv6W(const tw_wchar_t *text)
{
    return tarnwell::IsIpv6W(text);
}

TARNWELL_API size_t lstrcnt(const char *text, const char *set)
{
    return tarnwell::lstrcntA(text, set);
}

// One function under two names, as callers of either name expect.
TARNWELL_API size_t lstrcntA(const char *text, const char *set) __attribute__((alias("lstrcnt")));

TARNWELL_API size_t lstrcntW(const tw_wchar_t *text, const tw_wchar_t *set)
{
    return tarnwell::lstrcntW(text, set);
}

TARNWELL_API const char *lstrrchrposA(const char *start, int ch, const char *end)
{
    return tarnwell::lstrrchrposA(start, ch, end);
}

TARNWELL_API const tw_wchar_t *lstrrchrposW(const tw_wchar_t *start, int ch, const tw_wchar_t *end)
{
    return tarnwell::lstrrchrposW(start, ch, end);
}

}  // extern "C"
