"""The export of the shipped data (QQWry.db and Sixlode.db as the main job
makes them, beside the shipped QQWry.dat) against the engine: for the first
and last address of every range of every database, python3-maxminddb's
record carries exactly the engine's two texts; and a sample of the IPv4
ones in each IPv6 form that carries them.

Left out, as docs/mmdb.md says the format forces: addresses inside ::/96
(IPv4's place in the file) and Teredo addresses whose client address is
not all zeros or all ones (they keep their /64's answer). An address
without a record is one the engine finds nothing for or answers 未知数据.
"""
import ipaddress
import shutil
import struct

import maxminddb
import pytest

from conftest import answer_from, export, given

UNKNOWN = "未知数据"


def qqwry_dat_starts(image):
    first, last = struct.unpack_from("<II", image, 0)
    return [struct.unpack_from("<I", image, at)[0] for at in range(first, last + 1, 7)]


def ipdb_keys(image):
    offset_size, key_size, count, index = struct.unpack_from("<BBQQ", image, 6)
    entry = key_size + offset_size
    form = "<I" if key_size == 4 else "<Q"
    return [struct.unpack_from(form, image, index + k * entry)[0] for k in range(count)]


def range_ends(starts, bits):
    """The first and last address of each range, a range running up to the next start."""
    starts = sorted(set(starts))
    ends = [start - 1 for start in starts[1:]] + [(1 << bits) - 1]
    return [address for pair in zip(starts, ends) for address in pair]


def outside_forced_differences(address):
    high, low = address >> 64, address & ((1 << 64) - 1)
    if high == 0 and low >> 32 == 0:
        return False
    if high >> 32 == 0x20010000 and low & 0xFFFFFFFF not in (0, 0xFFFFFFFF):
        return False
    return True


@pytest.fixture(scope="module")
def shipped(tmp_path_factory, dbconvert):
    folder = tmp_path_factory.mktemp("shipped")
    shipped = given("TARNWELL_TEST_SHIPPED")
    for name in ("QQWry.db", "Sixlode.db"):
        shutil.copyfile(shipped / name, folder / name)
    shutil.copyfile(given("TARNWELL_TEST_QQWRY_DAT"), folder / "QQWry.dat")
    status, _, err = export(dbconvert, folder)
    assert status == 0, err
    return folder


def addresses_of(folder):
    ipv4 = range_ends(qqwry_dat_starts((folder / "QQWry.dat").read_bytes()), 32)
    ipv4 += range_ends(ipdb_keys((folder / "QQWry.db").read_bytes()), 32)
    prefixes = range_ends(ipdb_keys((folder / "Sixlode.db").read_bytes()), 64)
    ipv6 = [address for prefix in prefixes[0::2] for address in [prefix << 64]]
    ipv6 += [(prefix << 64) | ((1 << 64) - 1) for prefix in prefixes[1::2]]
    ipv6 = [address for address in ipv6 if outside_forced_differences(address)]
    carried = []
    for ip in ipv4[::50]:
        carried += [(0xFFFF << 32) | ip, (0x64FF9B << 96) | ip, (0x2002 << 112) | (ip << 80)]
    return ([ipaddress.IPv4Address(a) for a in ipv4], [ipaddress.IPv6Address(a) for a in ipv6],
            [(ipaddress.IPv6Address(a), ipaddress.IPv4Address(a & 0xFFFFFFFF if a >> 112 != 0x2002
                                                               else (a >> 80) & 0xFFFFFFFF)) for a in carried])


def test_every_range_answers_as_the_engine(shipped, engine):
    ipv4, ipv6, carried = addresses_of(shipped)
    assert len(ipv4) + len(ipv6) > 1_500_000
    answer_from(shipped)
    expected = engine.lookup_many(ipv4 + ipv6)
    mismatches = []
    with maxminddb.open_database(str(shipped / "Tarnwell.mmdb"), maxminddb.MODE_MMAP_EXT) as reader:
        for address, answer in zip(ipv4 + ipv6, expected):
            record = reader.get(address)
            if record is None:
                # What the engine finds nothing for, or answers as for an
                # address no database knows, has no record.
                if tuple(answer) not in (("", ""), (UNKNOWN, "")):
                    mismatches.append(str(address))
            elif (record["tarnwell"]["country"], record["tarnwell"]["local"]) != tuple(answer):
                mismatches.append(str(address))
        for form, ip in carried:
            if reader.get(form) != reader.get(ip):
                mismatches.append(str(form))
    assert not mismatches, f"{len(mismatches)} differ, the first: {mismatches[:5]}"
