/* Uses the public header from C, as outside callers do, and checks a few
 * answers of the linked library. Exits non-zero on the first wrong answer. */
#include "tarnwell.h"

#include <stdio.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "wrong: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    char country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordA record = {country, local};
    Ipv6Address address = {1, 0x20010DB800000000ull};
    const char text[] = "a:b::c";

    check(IsIpv4A("1.2.3.4") && !IsIpv4A("1234"), "IsIpv4A");
    check(IsIpv6A("2001:db8::1") && !IsIpv6A("1:2"), "IsIpv6A");
    check(lstrcntA(text, ":") == 3 && lstrcnt(text, ":") == 3, "lstrcnt");
    check(lstrrchrposA(text, ':', text + strlen(text)) == text + 4, "lstrrchrposA");
    check(LookupAddressA("8.8.8.8", &record) == 2, "LookupAddressA result");
    check(strcmp(country, "\xE6\x9C\xAA\xE7\x9F\xA5\xE6\x95\xB0\xE6\x8D\xAE") == 0 && local[0] == 0,
          "no database loaded gives the unknown text");
    check(LookupAddressIntV6A(address, &record) == 2, "LookupAddressIntV6A");
    check(LookupAddressA(NULL, &record) == 0, "null text");
    check(GetRecordCount(0) == 0, "GetRecordCount(0)");
    check(GetAddressIntV4A(1) == GetAddressIntV4A(2), "static record");
    return failures != 0;
}
