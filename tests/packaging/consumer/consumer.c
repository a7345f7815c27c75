/* Built only from the installed header and library. No database lies beside
 * the installed library, so every lookup answers the unknown text. Exits
 * non-zero on the first wrong answer. */
#include <tarnwell.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    char country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordA record = {country, local};

    if (!IsIpv4A("192.0.2.1") || IsIpv4A("example.org") || !IsIpv6A("2001:db8::1")) {
        fputs("wrong: address tests\n", stderr);
        return 1;
    }
    /* Without a database the library still answers, in UTF-8 under the C locale. */
    if (LookupAddressA("192.0.2.1", &record) != 2 || strcmp(country, "未知数据") != 0 || local[0] != 0) {
        fprintf(stderr, "wrong: lookup gave \"%s\" \"%s\"\n", country, local);
        return 1;
    }
    if (GetRecordCount(DB_ALL) != 0) {
        fputs("wrong: a database was loaded\n", stderr);
        return 1;
    }
    return 0;
}
