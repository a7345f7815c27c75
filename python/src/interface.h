/*
 * The Tarnwell C interface's declarations (tarnwell.h) that tarnwell._direct
 * uses, restated because the package is built without the library's
 * development files. tw_wchar_t is char16_t, or wchar_t on Windows: two bytes
 * either way.
 */
#ifndef TARNWELL_DIRECT_INTERFACE_H
#define TARNWELL_DIRECT_INTERFACE_H

#include <stdint.h>

typedef uint16_t Unit;

typedef struct {
    Unit *country;
    Unit *local;
} AddressRecordW;

typedef struct {
    uint64_t low;
    uint64_t high;
} Ipv6Address;

/* TARNWELL_TEXT_CAPACITY: units in each result text, terminator included. */
enum { kTextCapacity = 256 };

#endif
