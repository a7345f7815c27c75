"""What a lookup costs from Python: tarnwell against the MaxMind reader.

A copy of the built library sits in a temporary folder beside the shipped
QQWry.dat, its conversion qqwry.db and the real Sixlode.db (both made with the
built dbconvert, Sixlode.db by scripts/build-sixlode.sh), as the installed
package has them. The other side is maxminddb.Reader (Debian's
python3-maxminddb, MODE_MMAP_EXT: its C extension over libmaxminddb) on the
mmdb published from the same source list as Sixlode.db's countries,
@ip-location-db/geo-whois-asn-country-mmdb at the version pinned in
bench/pinned_downloads.py, fetched with `npm pack` and checked against its
sha256 (kept in the cache folder, never in the sources).

The addresses are spread: a range of the source list drawn uniformly, then an
address uniformly inside it; 1,000,000 IPv6 from the IPv6 list (data/), and
1,000,000 IPv4 from the IPv4 list of the same package and version as
data/range-lists.txt pins (fetched the same way). Each form runs over all of
them as texts and as ipaddress objects, the forms alternating within a
round; each figure is the median over the rounds of the processor time per
address. lookup_many takes the addresses in lists of 10,000.

Then the whole `python -m tarnwell -` on a file of 1,000,000 lines of each
family against the same loop written over the MaxMind reader (read a line,
look it up, write the address and the country), both writing to /dev/null;
lines a second from each child's processor time (user and system).

Last, lookup_many from threads: M = min(4, N) threads (N the processors, at
most 8) started together, each handing lists of 10,000 IPv4 texts to
lookup_many for a few seconds, against one thread doing the same: addresses
a second of wall-clock time.

Usage: python3 bench/python_lookup.py BUILD_DIR [CACHE_DIR]   (run it with the
interpreter the build's tarnwell._direct was built for: /usr/bin/python3)
"""
import ipaddress
import lzma
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import maxminddb

from pinned_downloads import SOURCE, fetch, mmdb as pinned_mmdb, pinned_list

LIST_PACKAGE = "@ip-location-db/geo-whois-asn-country"

ADDRESSES = 1_000_000
ROUNDS = 3
CHUNK = 10_000
SEED = 20261216

MAXMIND_LOOP = """
import sys, maxminddb
reader = maxminddb.open_database(sys.argv[1], maxminddb.MODE_MMAP_EXT)
out = sys.stdout
for number, line in enumerate(sys.stdin, 1):
    address = line.strip()
    try:
        record = reader.get(address)
    except ValueError as error:
        print(f"line {number}: {error}", file=sys.stderr)
        continue
    out.write(f"{address}\\t{record['country_code'] if record else ''}\\n")
"""


def spread(ranges_text, draw, cls):
    ranges = []
    for line in ranges_text.splitlines():
        first, last = line.split(",")[:2]
        ranges.append((int(cls(first)), int(cls(last))))
    return [cls(draw.randint(*ranges[draw.randrange(len(ranges))])) for _ in range(ADDRESSES)]


def stage(build, folder):
    shutil.copyfile(build / "engine" / "libTarnwell.so", folder / "libTarnwell.so.1")
    shutil.copyfile(SOURCE / "data" / "qqwry.dat", folder / "qqwry.dat")
    subprocess.run([str(build / "converter" / "dbconvert")], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["bash", str(SOURCE / "scripts" / "build-sixlode.sh"), str(build / "converter" / "dbconvert"),
                    str(folder / "Sixlode.db")], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return folder / "libTarnwell.so.1"


def per_address(function, inputs, batched):
    start = time.process_time()
    if batched:
        for at in range(0, len(inputs), CHUNK):
            function(inputs[at:at + CHUNK])
    else:
        for address in inputs:
            function(address)
    return (time.process_time() - start) / len(inputs)


def child_seconds(command, lines, environment):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(lines, "rb") as stdin:
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True, env=environment)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def threaded_rate(function, chunks, threads, seconds=3.0):
    """Addresses a second of `threads` threads calling `function` on the chunks for `seconds`."""
    counts = [0] * threads
    barrier = threading.Barrier(threads + 1)
    deadline = [0.0]

    def work(index):
        barrier.wait()
        done = 0
        at = index
        while time.perf_counter() < deadline[0]:
            chunk = chunks[at % len(chunks)]
            function(chunk)
            done += len(chunk)
            at += 1
        counts[index] = done

    pool = [threading.Thread(target=work, args=(i,)) for i in range(threads)]
    for thread in pool:
        thread.start()
    start = time.perf_counter()
    deadline[0] = start + seconds
    barrier.wait()
    for thread in pool:
        thread.join()
    return sum(counts) / (time.perf_counter() - start)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    cache = Path(sys.argv[2]).resolve() if len(sys.argv) == 3 else build / "bench-downloads"
    cache.mkdir(parents=True, exist_ok=True)
    # The package as the build assembled it, with its compiled module.
    sys.path.insert(0, str(build / "python"))
    import tarnwell
    from tarnwell import _lookup, _native
    if _native.direct is None:
        sys.exit(f"{build}/python has no tarnwell._direct for this interpreter ({sys.executable})")

    mmdb = pinned_mmdb(cache)
    list_version, list_sha256 = pinned_list(LIST_PACKAGE)
    ipv4_list = fetch(LIST_PACKAGE, list_version, list_sha256, "geo-whois-asn-country-ipv4.csv", cache)
    draw = random.Random(SEED)
    families = {
        "IPv6": spread(lzma.decompress((SOURCE / "data" / "geo-whois-asn-country-ipv6.csv.xz").read_bytes())
                       .decode(), draw, ipaddress.IPv6Address),
        "IPv4": spread(ipv4_list.read_text(), draw, ipaddress.IPv4Address),
    }
    reader = maxminddb.open_database(str(mmdb), maxminddb.MODE_MMAP_EXT)
    forms = [
        ("maxminddb Reader.get", reader.get, False),
        ("tarnwell.lookup", tarnwell.lookup, False),
        ("tarnwell.lookup_many", tarnwell.lookup_many, True),
        ("tarnwell.lookup through ctypes", _lookup.lookup, False),
    ]
    figures = {}
    environment = {**os.environ, "PYTHONPATH": str(build / "python")}
    with tempfile.TemporaryDirectory() as folder:
        library = stage(build, Path(folder))
        tarnwell.load(library)
        loaded = tarnwell.reload()
        assert tarnwell.Database.QQWRY_DB | tarnwell.Database.SIXLODE in loaded, loaded
        inputs = {}
        for family, objects in families.items():
            inputs[(family, "text")] = [str(a) for a in objects]
            inputs[(family, "ipaddress")] = objects
        for _ in range(ROUNDS):
            for (family, kind), addresses in inputs.items():
                for name, function, batched in forms:
                    figures.setdefault((family, kind, name), []).append(
                        per_address(function, addresses, batched))
        texts = inputs[("IPv4", "text")]
        chunks = [texts[at:at + CHUNK] for at in range(0, len(texts), CHUNK)]
        threads = min(4, min(8, os.cpu_count() or 1))
        threaded = {1: [], threads: []}
        for _ in range(ROUNDS):
            for count in threaded:
                threaded[count].append(threaded_rate(tarnwell.lookup_many, chunks, count))
        cli = {}
        for family in families:
            lines = Path(folder) / f"{family}.txt"
            lines.write_text("".join(f"{a}\n" for a in inputs[(family, "text")]))
            commands = {
                "python -m tarnwell -": [sys.executable, "-m", "tarnwell", "--library", str(library), "-"],
                "the same loop over maxminddb": [sys.executable, "-c", MAXMIND_LOOP, str(mmdb)],
            }
            for _ in range(ROUNDS):
                for name, command in commands.items():
                    cli.setdefault((family, name), []).append(child_seconds(command, lines, environment))

    print(f"Python {sys.version.split()[0]}; {ADDRESSES:,} spread addresses a family; median of {ROUNDS} rounds, "
          "processor time")
    for family in families:
        for kind in ("text", "ipaddress"):
            base = statistics.median(figures[(family, kind, forms[0][0])])
            for name, _, _ in forms:
                seconds = statistics.median(figures[(family, kind, name)])
                print(f"{family} {kind:9} {seconds * 1e9:7.0f} ns  {seconds / base:5.2f} x Reader.get  {name}")
    one = statistics.median(threaded[1])
    many = statistics.median(threaded[threads])
    print(f"lookup_many, IPv4 texts: 1 thread {one:,.0f} addresses/s; {threads} threads {many:,.0f} addresses/s, "
          f"{many / one:.2f} x one thread ({many / one / threads:.2f} of {threads} x)")
    for family in families:
        rates = {name: ADDRESSES / statistics.median(times) for (f, name), times in cli.items() if f == family}
        base = rates["the same loop over maxminddb"]
        for name, rate in rates.items():
            print(f"{family} {rate:12,.0f} lines/s  {rate / base:5.2f} x the MaxMind loop  {name}")


if __name__ == "__main__":
    main()
