"""Builds small IPv6 IPDB images (Sixlode.db) from readable rows.

Layout: a 32-byte header ("IPDB", version 2, offset width 3, key width 8, the
entry count, the index offset, 8 reserved bytes), the records (country text
and local text, UTF-8, each zero-ended), then the index of 11-byte entries:
the range's first /64 prefix as 8 bytes, its record's offset as 3. All
numbers little-endian.
"""
import ipaddress
import struct

HEADER_SIZE = 32
OFFSET_SIZE = 3
KEY_SIZE = 8


def sixlode_db(rows):
    """rows: (first address of the range, country, local), in address order."""
    records = bytearray()
    index = bytearray()
    for first, country, local in rows:
        offset = HEADER_SIZE + len(records)
        records += country.encode("utf-8") + b"\0" + local.encode("utf-8") + b"\0"
        prefix = int(ipaddress.IPv6Address(first)) >> 64
        index += struct.pack("<Q", prefix) + offset.to_bytes(OFFSET_SIZE, "little")
    header = b"IPDB" + struct.pack("<HBBQQQ", 2, OFFSET_SIZE, KEY_SIZE, len(rows),
                                   HEADER_SIZE + len(records), 0)
    return header + bytes(records) + bytes(index)
