"""A whole update from a registry on 127.0.0.1: resolving the three
packages, downloading and verifying their archives, the rebuild of QQWry.db
and Sixlode.db, the check, the report and the switch, timed as the whole
tarnwell-update process, wall clock, with the most memory any one process
of the run held (the updater or one of its children: the build script,
dbconvert, Quillet). The registry serves the tests' newer version of the
shipped lists (tests/update/local_registry.py); each run starts from the
same first edition, built once from the shipped version.

Usage: python3 bench/whole_update.py BUILD_DIR [RUNS]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
os.environ["TARNWELL_TEST_SOURCE"] = str(SOURCE)
sys.path.insert(0, str(SOURCE / "tests" / "update"))

import local_registry  # noqa: E402


def main(build, runs):
    os.environ["TARNWELL_TEST_DBCONVERT"] = str(build / "converter" / "dbconvert")
    os.environ["TARNWELL_TEST_QUILLET"] = str(build / "console" / "Quillet")
    releases = local_registry.releases()
    registry = local_registry.Registry()
    folder = Path(tempfile.mkdtemp(prefix="whole-update-"))
    try:
        registry.serve(releases["shipped"])
        first = folder / "first"
        settings = local_registry.write_settings(folder, first, [registry.url])
        subprocess.run([sys.executable, str(local_registry.UPDATER), "--settings", str(settings)],
                       check=True, stdout=subprocess.DEVNULL)
        registry.serve(releases["newer"])
        times = []
        for _ in range(runs):
            state = folder / "state"
            shutil.rmtree(state, ignore_errors=True)
            shutil.copytree(first, state, symlinks=True)
            settings = local_registry.write_settings(folder, state, [registry.url])
            start = time.perf_counter()
            subprocess.run([sys.executable, str(local_registry.UPDATER), "--settings", str(settings)],
                           check=True, stdout=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
        memory = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
        print(f"whole update from 127.0.0.1: median {statistics.median(times):.1f} s of {runs} runs "
              f"(min {min(times):.1f} s, max {max(times):.1f} s); most memory of one process {memory:.0f} MiB")
    finally:
        registry.close()
        shutil.rmtree(folder)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(Path(sys.argv[1]).resolve(), int(sys.argv[2]) if len(sys.argv) == 3 else 3)
