"""Builds small QQWry.dat images from readable rows.

Layout: an 8-byte header with the offsets of the first and the last index
entry, then the records (a 4-byte end address, the country text and the
local text, each GB18030 and zero-ended), then the index of 7-byte entries
(4-byte start address, 3-byte record offset). All numbers little-endian.
"""
import ipaddress
import struct


def qqwry_dat(rows):
    """rows: (first address, last address, country, local), in address order."""
    records = bytearray()
    index = bytearray()
    header_size = 8
    for first, last, country, local in rows:
        offset = header_size + len(records)
        records += struct.pack("<I", int(ipaddress.IPv4Address(last)))
        records += country.encode("gb18030") + b"\0" + local.encode("gb18030") + b"\0"
        index += struct.pack("<I", int(ipaddress.IPv4Address(first))) + offset.to_bytes(3, "little")
    first_entry = header_size + len(records)
    last_entry = first_entry + len(index) - 7
    return struct.pack("<II", first_entry, last_entry) + bytes(records) + bytes(index)
