"""Whole-process figures: the one-shot console lookup and the first reload.

`Quillet 8.8.8.8` runs as a user runs it, beside the shipped QQWry.dat and its
conversion QQWry.db (made with the build's dbconvert), and is timed as a whole
process, wall clock. `first_reload` loads QQWry.dat, QQWry.db and the real
Sixlode.db (built from the shipped range lists into the benchmark build's
bench/data/) in a fresh process and reports that reload's
time and the engine's memory beside the images (bench/first_reload.cpp).
`reload_latency` looks up addresses for a few seconds without reloads and as
long again while another thread reloads the three files in a loop, and
reports the slowest lookup of each (bench/reload_latency.cpp).

Given a second build folder, each figure is taken for both builds in turn,
A B A B ..., so that both meet the same drift of a shared machine; the ratio
is of the medians.

Usage: python3 bench/whole_process.py BUILD_DIR [OTHER_BUILD_DIR] [RUNS]
"""
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent


def stage(build, folder):
    """QQWry.dat and QQWry.db beside the build's Quillet; Sixlode.db too in a folder of its own."""
    folder.mkdir()
    shutil.copyfile(SOURCE / "data" / "qqwry.dat", folder / "qqwry.dat")
    subprocess.run([str(build / "converter" / "dbconvert")], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    (folder / "out-qqwry.txt").unlink(missing_ok=True)
    (folder / "qqwry.dat").rename(folder / "QQWry.dat")
    (folder / "qqwry.db").rename(folder / "QQWry.db")
    shutil.copy2(build / "console" / "Quillet", folder / "Quillet")
    three = folder / "three"
    three.mkdir()
    for name in ("QQWry.dat", "QQWry.db"):
        (three / name).hardlink_to(folder / name)
    shutil.copyfile(build / "bench" / "data" / "Sixlode.db", three / "Sixlode.db")
    return folder


def quillet(folder):
    start = time.perf_counter()
    out = subprocess.run([str(folder / "Quillet"), "8.8.8.8"], check=True, capture_output=True)
    elapsed = time.perf_counter() - start
    return elapsed * 1e3, out.stdout


def first_reload(tool, library, folder):
    out = subprocess.run([str(tool), str(folder / "three")], check=True, capture_output=True, text=True,
                         env={"LD_LIBRARY_PATH": str(library / "engine")}).stdout
    figures = dict(line.split(" ", 1) for line in out.splitlines())
    return float(figures["first_reload_ms"]), figures


def reload_latency(tool, library, folder):
    out = subprocess.run([str(tool), str(folder / "three")], check=True, capture_output=True, text=True,
                         env={"LD_LIBRARY_PATH": str(library / "engine")}).stdout
    return dict(line.split(" ", 1) for line in out.splitlines())


def main():
    args = sys.argv[1:]
    runs = int(args.pop()) if len(args) >= 2 and args[-1].isdigit() else 30
    if len(args) not in (1, 2):
        sys.exit(__doc__)
    builds = [Path(a).resolve() for a in args]
    # One measuring program for every build: only the library differs.
    tool = builds[0] / "bench" / "first_reload"
    latency_tool = builds[0] / "bench" / "reload_latency"
    with tempfile.TemporaryDirectory() as scratch:
        folders = [stage(builds[0], Path(scratch) / f"build{i}") for i, b in enumerate(builds)]
        answers = {quillet(f)[1] for f in folders}
        if len(answers) != 1:
            sys.exit(f"the builds answer differently: {answers}")
        print(f"Quillet 8.8.8.8 prints: {answers.pop().decode('utf-8', 'replace').strip()}")
        shots = [[] for _ in builds]
        reloads = [[] for _ in builds]
        memory = [None for _ in builds]
        for _ in range(3):  # warm-up: the files into the page cache
            for f in folders:
                quillet(f)
        for _ in range(runs):
            for i, (b, f) in enumerate(zip(builds, folders)):
                shots[i].append(quillet(f)[0])
        for _ in range(max(runs // 3, 5)):
            for i, (b, f) in enumerate(zip(builds, folders)):
                ms, figures = first_reload(tool, b, f)
                reloads[i].append(ms)
                memory[i] = figures
        latencies = [reload_latency(latency_tool, b, f) for b, f in zip(builds, folders)]
    for i, b in enumerate(builds):
        print(f"{b}:")
        print(f"  Quillet 8.8.8.8, whole process: median {statistics.median(shots[i]):.1f} ms, "
              f"min {min(shots[i]):.1f} ms over {len(shots[i])} runs")
        print(f"  first reload of the three files: median {statistics.median(reloads[i]):.1f} ms, "
              f"min {min(reloads[i]):.1f} ms over {len(reloads[i])} runs")
        for key in ("images_mib", "beyond_images_after_load_mib", "beyond_images_every_answer_mib"):
            print(f"  {key}: {memory[i][key]}")
        for key, value in latencies[i].items():
            print(f"  {key}: {value}")
    if len(builds) == 2:
        print(f"ratio first/second: Quillet {statistics.median(shots[0]) / statistics.median(shots[1]):.2f}, "
              f"first reload {statistics.median(reloads[0]) / statistics.median(reloads[1]):.2f}")


if __name__ == "__main__":
    main()
