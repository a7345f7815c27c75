"""Last-level cache misses of a spread lookup, counted by cachegrind.

A lookup's speed on spread addresses depends on how much of the last-level
cache it gets; a simulated cache of 4 MiB (a fair share of a busy server's L3)
counts its misses without noise. `lookup_passes` (bench/lookup_passes.cpp)
looks up the same 100,000 spread addresses pass after pass; the misses of a run
of three passes less those of a run of one are two passes of a warm engine.

Usage: python3 bench/llc_misses.py BUILD_DIR
"""
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
PASS_ADDRESSES = 100_000
LAST_LEVEL = "4194304,16,64"


def cachegrind(build, kind, path, passes):
    """The run's last-level misses and instructions."""
    run = subprocess.run(
        ["valgrind", "--tool=cachegrind", "--cache-sim=yes", f"--LL={LAST_LEVEL}",
         "--cachegrind-out-file=/dev/null", str(build / "bench" / "lookup_passes"), kind, str(path), str(passes)],
        check=True, capture_output=True, text=True, env={"LD_LIBRARY_PATH": str(build / "engine")})
    def figure(name):
        return int(re.search(rf"{name}:\s+([\d,]+)", run.stderr).group(1).replace(",", ""))
    return figure("LL misses"), figure("I +refs")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        shutil.copyfile(SOURCE / "data" / "qqwry.dat", folder / "qqwry.dat")
        subprocess.run([str(build / "converter" / "dbconvert")], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        files = {"dat": folder / "qqwry.dat", "db": folder / "qqwry.db",
                 "six": build / "bench" / "data" / "Sixlode.db"}
        print(f"last level {LAST_LEVEL}, {PASS_ADDRESSES} spread addresses, passes 3 less pass 1, per lookup:")
        for kind, path in files.items():
            one, three = cachegrind(build, kind, path, 1), cachegrind(build, kind, path, 3)
            lookups = 2 * PASS_ADDRESSES
            print(f"  {kind}: {(three[0] - one[0]) / lookups:.3f} last-level misses, "
                  f"{(three[1] - one[1]) / lookups:.0f} instructions")


if __name__ == "__main__":
    main()
