/* Loads Tarnwell.dll as any Windows program would, from the directory of this
 * program where the shipped QQWry.dat lies beside it, resolves exports by name
 * and by ordinal, and looks up a few addresses. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "tarnwell.h"

static int failures;

static void check(int ok, const char *what)
{
    printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok)
        ++failures;
}

/* The names in byte order: the name at index i has ordinal i + 1. */
static const char *const kExports[26] = {
    "GetAddressA",
    "GetAddressIntV4A",
    "GetAddressIntV4W",
    "GetAddressIntV6A",
    "GetAddressIntV6W",
    "GetAddressW",
    "GetRecordCount",
    "IsIpv4A",
    "IsIpv4W",
    "IsIpv6A",
    "IsIpv6W",
    "LookupAddressA",
    "LookupAddressIntV4A",
    "LookupAddressIntV4W",
    "LookupAddressIntV6A",
    "LookupAddressIntV6W",
    "LookupAddressW",
    "ReloadDatabase",
    "ReloadDatabaseEx",
    "ReloadDatabaseWithPathA",
    "ReloadDatabaseWithPathW",
    "lstrcnt",
    "lstrcntA",
    "lstrcntW",
    "lstrrchrposA",
    "lstrrchrposW",
};

/* Through the generic function pointer, which converts to any other. */
typedef void (*Proc)(void);

static Proc byName(HMODULE library, const char *name)
{
    return (Proc)GetProcAddress(library, name);
}

static Proc byOrdinal(HMODULE library, WORD ordinal)
{
    return (Proc)GetProcAddress(library, (LPCSTR)MAKEINTRESOURCEA(ordinal));
}

int main(void)
{
    HMODULE library = LoadLibraryW(L"Tarnwell.dll");
    check(library != NULL, "LoadLibraryW(Tarnwell.dll)");
    if (!library)
        return 1;

    int sameByOrdinal = 1;
    for (int i = 0; i < 26; ++i) {
        Proc named = byName(library, kExports[i]);
        if (!named || named != byOrdinal(library, (WORD)(i + 1))) {
            printf("  %s is not ordinal %d\n", kExports[i], i + 1);
            sameByOrdinal = 0;
        }
    }
    check(sameByOrdinal, "each name resolves to the function of its ordinal");
    check(byOrdinal(library, 27) == NULL && byName(library, "DllMain") == NULL, "nothing beyond the 26 exports");
    check(byName(library, "lstrcntA") == byName(library, "lstrcnt"), "lstrcntA is lstrcnt");

    typedef uint64_t(__cdecl * GetRecordCountFn)(int32_t);
    typedef int32_t(__cdecl * LookupAddressWFn)(const wchar_t *, AddressRecordW *);
    typedef int32_t(__cdecl * LookupAddressAFn)(const char *, AddressRecordA *);
    typedef AddressRecordW *(__cdecl * GetAddressIntV4WFn)(uint32_t);
    typedef bool(__cdecl * IsIpv6WFn)(const wchar_t *);
    GetRecordCountFn getRecordCount = (GetRecordCountFn)byName(library, "GetRecordCount");
    LookupAddressWFn lookupAddressW = (LookupAddressWFn)byName(library, "LookupAddressW");
    LookupAddressAFn lookupAddressA = (LookupAddressAFn)byOrdinal(library, 12);
    GetAddressIntV4WFn getAddressIntV4W = (GetAddressIntV4WFn)byOrdinal(library, 3);
    IsIpv6WFn isIpv6W = (IsIpv6WFn)byOrdinal(library, 11);
    if (!getRecordCount || !lookupAddressW || !lookupAddressA || !getAddressIntV4W || !isIpv6W)
        return 1;

    /* Attach loaded the QQWry.dat beside the library: 547,698 ranges. */
    check(getRecordCount(DB_QQWRY_DAT) == 547698, "attach loaded QQWry.dat from the library's directory");

    wchar_t country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordW record = {country, local};
    check(lookupAddressW(L"8.8.8.8", &record) == 2 && wcscmp(local, L"谷歌公司DNS服务器") == 0,
          "LookupAddressW(8.8.8.8) names the public resolver");
    AddressRecordW *numeric = getAddressIntV4W(0x08080808);
    check(wcscmp(numeric->country, country) == 0 && wcscmp(numeric->local, local) == 0,
          "GetAddressIntV4W (ordinal 3) answers as the text form");
    /* No IPv6 database: the library's own string table gives the text. */
    check(lookupAddressW(L"2001:db8::1", &record) == 2 && wcscmp(country, L"未知数据") == 0 && local[0] == 0,
          "an IPv6 address without Sixlode.db answers with the library's IDS_UNKNOWN_DATA");
    check(isIpv6W(L"2001:db8::1") && !isIpv6W(L"8.8.8.8"), "IsIpv6W (ordinal 11)");

    char countryA[TARNWELL_TEXT_CAPACITY], localA[TARNWELL_TEXT_CAPACITY];
    AddressRecordA recordA = {countryA, localA};
    char expectedA[TARNWELL_TEXT_CAPACITY];
    lookupAddressW(L"8.8.8.8", &record);
    WideCharToMultiByte(CP_ACP, 0, local, -1, expectedA, sizeof expectedA, NULL, NULL);
    check(lookupAddressA("8.8.8.8", &recordA) == 2 && strcmp(localA, expectedA) == 0,
          "LookupAddressA (ordinal 12) gives the wide answer in the ANSI code page");
    check(lookupAddressA(NULL, &recordA) == 0, "a null text gives 0");

    check(FreeLibrary(library), "FreeLibrary");
    return failures ? 1 : 0;
}
