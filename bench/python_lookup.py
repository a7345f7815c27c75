"""What one lookup costs from Python, through the tarnwell package.

A copy of the built library sits in a temporary folder beside the shipped
QQWry.dat and its conversion qqwry.db (made with the built dbconvert), as the
installed package has them. Every form runs over the same random IPv4
addresses (seed 20261215); each figure is the median of five passes, in
processor time of this process, which a busy machine disturbs less than the
wall clock. Two
floors put the figures in proportion: the cheapest call through ctypes
(GetRecordCount) and the engine's numeric lookup through bare ctypes into
buffers made once.

Usage: python3 bench/python_lookup.py BUILD_DIR [ADDRESSES]
"""
import ctypes
import ipaddress
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE / "python"))

import tarnwell  # noqa: E402
from tarnwell import _native  # noqa: E402

PASSES = 5


def per_call(function, arguments):
    times = []
    for _ in range(PASSES):
        start = time.process_time()
        for argument in arguments:
            function(argument)
        times.append((time.process_time() - start) / len(arguments))
    return statistics.median(times)


def stage(build, folder):
    shutil.copyfile(build / "engine" / "libTarnwell.so", folder / "libTarnwell.so.1")
    shutil.copyfile(SOURCE / "data" / "qqwry.dat", folder / "qqwry.dat")
    subprocess.run([str(build / "converter" / "dbconvert")], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder / "libTarnwell.so.1"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    count = int(sys.argv[2]) if len(sys.argv) == 3 else 200_000
    draw = random.Random(20261215)
    numbers = [draw.getrandbits(32) for _ in range(count)]
    texts = [str(ipaddress.IPv4Address(n)) for n in numbers]
    objects = [ipaddress.IPv4Address(n) for n in numbers]
    ipv6 = [ipaddress.IPv6Address(draw.getrandbits(128)) for _ in range(count)]

    with tempfile.TemporaryDirectory() as folder:
        tarnwell.load(stage(build, Path(folder)))
        loaded = tarnwell.reload()
        assert tarnwell.Database.QQWRY_DB in loaded, loaded

        library = _native.library()
        buffers = [(_native.Utf16Unit * _native.TEXT_CAPACITY)() for _ in range(2)]
        record = _native.AddressRecordW(*(ctypes.cast(b, ctypes.POINTER(_native.Utf16Unit)) for b in buffers))
        pointer = ctypes.pointer(record)
        figures = [
            ("ctypes floor: GetRecordCount(16)", per_call(library.GetRecordCount, [16] * count)),
            ("bare ctypes: LookupAddressIntV4W, texts not read",
             per_call(lambda n: library.LookupAddressIntV4W(n, pointer), numbers)),
            ("tarnwell.lookup(int)", per_call(tarnwell.lookup, numbers)),
            ("tarnwell.lookup(IPv4Address)", per_call(tarnwell.lookup, objects)),
            ("tarnwell.lookup(str), dotted IPv4", per_call(tarnwell.lookup, texts)),
            ("tarnwell.lookup(IPv6Address), no IPv6 database", per_call(tarnwell.lookup, ipv6)),
        ]
    print(f"Python {sys.version.split()[0]}, {count} random IPv4 addresses, QQWry.db loaded; "
          f"median of {PASSES} passes")
    for name, seconds in figures:
        print(f"{seconds * 1e9:8.0f} ns  {name}")


if __name__ == "__main__":
    main()
