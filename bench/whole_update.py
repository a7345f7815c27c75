"""A whole update from a registry on 127.0.0.1: resolving the three
packages, downloading and verifying their archives, the rebuild of QQWry.db
and Sixlode.db, the check, the report and the switch, timed as the whole
tarnwell-update process, wall clock, with the most memory any one process
of the run held (the updater or one of its children: the build script,
dbconvert, Quillet). The registry serves the tests' newer version of the
shipped lists (tests/update/local_registry.py); each run starts from the
same first edition, built once from the shipped version.

Then one more update while the build's tarnwell-site serves the state
folder's current edition to wrk (2 threads, 32 connections on 127.0.0.1,
/json?ip=8.8.8.8) and is reloaded by the updater at the end: wrk's errors,
answers other than 200 and latency percentiles over the whole update.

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


def under_load(build, folder, first, registry):
    state = folder / "state"
    shutil.rmtree(state, ignore_errors=True)
    shutil.copytree(first, state, symlinks=True)
    site = subprocess.Popen([str(build / "site" / "tarnwell-site"), "--data", str(state / "current"),
                             "--corrections", str(folder / "corrections.sqlite"), "--listen", "127.0.0.1:0"],
                            stderr=subprocess.PIPE, text=True)
    try:
        line = ""
        while "listening on " not in line:
            line = site.stderr.readline()
            if not line:
                raise RuntimeError("tarnwell-site did not start")
        url = line.split("listening on ")[1].strip()
        (folder / "site.pid").write_text(f"{site.pid}\n")
        settings = local_registry.write_settings(folder, state, [registry], site={"pid_file": str(folder / "site.pid")})
        wrk = subprocess.Popen(["wrk", "-t2", "-c32", "-d25s", "--latency", f"{url}json?ip=8.8.8.8"],
                               stdout=subprocess.PIPE, text=True)
        time.sleep(2)
        start = time.perf_counter()
        subprocess.run([sys.executable, str(local_registry.UPDATER), "--settings", str(settings)],
                       check=True, stdout=subprocess.DEVNULL)
        took = time.perf_counter() - start
        report = wrk.communicate()[0]
    finally:
        site.terminate()
        site.wait()
    kept = [line.strip() for line in report.splitlines()
            if line.strip().startswith(("50%", "90%", "99%", "Socket errors", "Non-2xx", "Requests/sec"))
            or "requests in" in line]
    print(f"the site under wrk during an update of {took:.1f} s and its reload: " + "; ".join(kept))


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
        under_load(build, folder, first, registry.url)
    finally:
        registry.close()
        shutil.rmtree(folder)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(Path(sys.argv[1]).resolve(), int(sys.argv[2]) if len(sys.argv) == 3 else 3)
