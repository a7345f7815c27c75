/*
 * Tarnwell: offline IP-location lookups.
 *
 * Plain C interface of the Tarnwell shared library. Every function is safe to
 * call from any thread; none keeps a pointer the caller passed in. Texts come
 * back as two pieces: `country` (a country or broad area) and `local` (a finer
 * place or network). W forms speak UTF-16, A forms the narrow character set of
 * the process (on Linux the LC_CTYPE codeset; the C/POSIX locale counts as UTF-8).
 */
#ifndef TARNWELL_H
#define TARNWELL_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
typedef wchar_t tw_wchar_t;
#elif defined(__cplusplus)
typedef char16_t tw_wchar_t;
#else
#include <uchar.h>
typedef char16_t tw_wchar_t;
#endif

#if defined(_WIN32)
/* Tarnwell.dll exports its names, with their ordinals, through its .def file. */
#define TARNWELL_API
#else
#define TARNWELL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Every location text buffer holds this many characters, terminator included. */
#define TARNWELL_TEXT_CAPACITY 256

/* Slot masks: taken by the reloads and GetRecordCount, returned by the reloads. */
#define DB_MYIP_V4 0x01
#define DB_QQWRY_DAT 0x02
#define DB_SIXLODE 0x04
#define DB_MYIP_V6 0x08
#define DB_QQWRY_DB 0x10
#define DB_ALL 31

/* Database type codes: format in the low 16 bits, family above. */
#define DBTYPE_IPDB 1
#define DBTYPE_DBF 2
#define DBTYPE_QQWRY 3
#define DBTYPE_IPV4 0x10000
#define DBTYPE_IPV6 0x20000

/* A lookup's result: two caller-owned buffers of TARNWELL_TEXT_CAPACITY characters. */
typedef struct AddressRecordW {
    tw_wchar_t *country;
    tw_wchar_t *local;
} AddressRecordW;

typedef struct AddressRecordA {
    char *country;
    char *local;
} AddressRecordA;

/* IPv6 number, low half first. Groups are numbered from the least significant:
 * group 7 (the top 16 bits of `high`) is the first group of the text. Only
 * `high`, the /64 prefix, decides a lookup. */
typedef struct Ipv6Address {
    uint64_t low;
    uint64_t high;
} Ipv6Address;

/* Lookups. The LookupAddress forms return 0 when the text or the record is
 * null, else 2 whatever they found: a database that has no range for the
 * address (one below its first range, or a record it cannot read) leaves the
 * record's texts as they were, so a caller that must tell a miss empties them
 * first; a family with no database loaded answers 未知数据 and an empty local
 * text. The GetAddress forms answer in static records owned by the library,
 * valid until the next lookup from any thread. */
TARNWELL_API AddressRecordA *GetAddressA(const char *text);
TARNWELL_API AddressRecordA *GetAddressIntV4A(uint32_t ip);
TARNWELL_API AddressRecordW *GetAddressIntV4W(uint32_t ip);
TARNWELL_API AddressRecordA *GetAddressIntV6A(Ipv6Address address);
TARNWELL_API AddressRecordW *GetAddressIntV6W(Ipv6Address address);
TARNWELL_API AddressRecordW *GetAddressW(const tw_wchar_t *text);

TARNWELL_API int32_t LookupAddressA(const char *text, AddressRecordA *result);
TARNWELL_API int32_t LookupAddressIntV4A(uint32_t ip, AddressRecordA *result);
TARNWELL_API int32_t LookupAddressIntV4W(uint32_t ip, AddressRecordW *result);
TARNWELL_API int32_t LookupAddressIntV6A(Ipv6Address address, AddressRecordA *result);
TARNWELL_API int32_t LookupAddressIntV6W(Ipv6Address address, AddressRecordW *result);
TARNWELL_API int32_t LookupAddressW(const tw_wchar_t *text, AddressRecordW *result);

/* Databases. The reloads return the mask of the slots that loaded. */
TARNWELL_API uint64_t GetRecordCount(int32_t mask);
TARNWELL_API uint32_t ReloadDatabase(void);
TARNWELL_API uint32_t ReloadDatabaseEx(int32_t mask);
TARNWELL_API uint32_t ReloadDatabaseWithPathA(uint32_t mask, const char *path);
TARNWELL_API uint32_t ReloadDatabaseWithPathW(uint32_t mask, const tw_wchar_t *path);

/* Address texts: coarse tests that pick the reader a text goes to. */
TARNWELL_API bool IsIpv4A(const char *text);
TARNWELL_API bool IsIpv4W(const tw_wchar_t *text);
TARNWELL_API bool IsIpv6A(const char *text);
TARNWELL_API bool IsIpv6W(const tw_wchar_t *text);

/* Counts the characters of `text` found in `set`, examining every strlen(set)-th one. */
TARNWELL_API size_t lstrcnt(const char *text, const char *set);
TARNWELL_API size_t lstrcntA(const char *text, const char *set);
TARNWELL_API size_t lstrcntW(const tw_wchar_t *text, const tw_wchar_t *set);
/* Last occurrence of `ch` in [start, end), or null. */
TARNWELL_API const char *lstrrchrposA(const char *start, int ch, const char *end);
TARNWELL_API const tw_wchar_t *lstrrchrposW(const tw_wchar_t *start, int ch, const tw_wchar_t *end);

#ifdef __cplusplus
}
#endif

#endif /* TARNWELL_H */
