#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them once: every lookup form on the
# real data, over uniform and spread addresses, next to the plain binary search
# over the same range starts; the reloads and the whole converter; then the
# one-shot Quillet, the first reload in a fresh process and the memory beside
# the images, as whole processes; then the last-level cache misses of a spread
# lookup under cachegrind; then a lookup's cost from Python. The benchmark
# build makes the real Sixlode.db from the shipped range lists
# (build-bench/bench/data/); the mmdb that the IPv6 lookup is compared with
# (libmaxminddb) is fetched by its pinned version and checksum into
# build-bench/bench-downloads/ and named to tarnwell_bench by
# TARNWELL_BENCH_MMDB (without it that comparison is skipped).
#
# TARNWELL_BENCH_AGAINST=<another build-bench folder> times the whole-process
# figures of that build too, in turn with this one's.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_BENCH=ON \
  -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_WINDOW=OFF
cmake --build build-bench -j"$(nproc)" --target tarnwell_bench first_reload reload_latency lookup_passes Tarnwell dbconvert Quillet
mmdb="$(python3 bench/pinned_downloads.py build-bench/bench-downloads)" ||
  echo "bench.sh: the mmdb could not be fetched; the libmaxminddb comparison is skipped" >&2
TARNWELL_BENCH_MMDB="${mmdb:-}" build-bench/bench/tarnwell_bench --benchmark_min_time=2 "$@"
python3 bench/whole_process.py build-bench ${TARNWELL_BENCH_AGAINST:+"$TARNWELL_BENCH_AGAINST"}
python3 bench/llc_misses.py build-bench
python3 bench/python_lookup.py build-bench
