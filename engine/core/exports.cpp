// The library's C face: argument checks and conversions around the engine.
// Nothing here throws or allocates.
#include "address_text.h"
#include "codepage.h"
#include "loose_address.h"
#include "platform.h"
#include "slot_lookup.h"
#include "slots.h"
#include "tarnwell.h"

#include <mutex>

using namespace tarnwell;

namespace {

tw_wchar_t staticCountryW[TARNWELL_TEXT_CAPACITY];
tw_wchar_t staticLocalW[TARNWELL_TEXT_CAPACITY];
char staticCountryA[TARNWELL_TEXT_CAPACITY];
char staticLocalA[TARNWELL_TEXT_CAPACITY];
AddressRecordW staticResultW = {staticCountryW, staticLocalW};
AddressRecordA staticResultA = {staticCountryA, staticLocalA};

// The C lookups answer 2 whatever the search found (slot_lookup.h): a miss
// leaves the texts as they were, as callers of these names expect.

// Into the caller's record: no lock, only the snapshot current at the start.
template <class Address>
int32_t lookupWide(Address address, AddressRecordW *result)
{
    if (!result)
        return 0;
    EngineState &state = engine();
    const PublishedSnapshot::Reader slots(state.snapshot);
    LookupIn(state, *slots, address, result);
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
    LookupIn(state, state.snapshot.current(), address, &staticResultW);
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
    LookupIn(state, state.snapshot.current(), address, &staticResultW);
    WideRecordToMultiByte(CP_ACP, staticResultW, *result, TARNWELL_TEXT_CAPACITY);
    return 2;
}

Ipv6Address readIpv6A(const char *text)
{
    Ipv6Address number{};
    StrToIpv6A(&number, text);
    return number;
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
    return lookupWide(ReadLooseAddressW(text), result);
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
        lookupStaticW(ReadLooseAddressW(text));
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
