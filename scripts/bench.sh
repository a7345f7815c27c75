#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them once: every lookup form on the
# real data, over uniform and spread addresses, next to the plain binary search
# over the same range starts; the reloads and the whole converter; then the
# one-shot Quillet, the first reload in a fresh process and the memory beside
# the images, as whole processes; then the last-level cache misses of a spread
# lookup under cachegrind; then a lookup's cost from Python; then a whole
# tarnwell-update from a registry on 127.0.0.1 (bench/whole_update.py). The benchmark
# build makes the real Sixlode.db from the shipped range lists
# (build-bench/bench/data/); the mmdb that the IPv6 lookup is compared with
# (libmaxminddb) is fetched by its pinned version and checksum into
# build-bench/bench-downloads/ and named to tarnwell_bench by
# TARNWELL_BENCH_MMDB (without it that comparison is skipped).
#
# Then lookups from 1 to N threads beside libmaxminddb on the IPv4 and IPv6
# mmdbs of the same package, with the waiting of a lookup with and without
# reloads (bench/thread_scaling.cpp), and what MyIP.dbf tables of 1,000 and
# 100,000 rows cost a lookup, a load and memory (bench/user_ranges_cost.cpp),
# both over the shipped QQWry.dat, its conversion and the real Sixlode.db.
#
# TARNWELL_BENCH_AGAINST=<another build-bench folder> times the whole-process
# figures of that build too, in turn with this one's.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_BENCH=ON \
  -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_WINDOW=OFF
cmake --build build-bench -j"$(nproc)" --target tarnwell_bench first_reload reload_latency lookup_passes \
  thread_scaling user_ranges_cost paired_builds tarnwell_direct Tarnwell dbconvert Quillet
mmdb="$(python3 bench/pinned_downloads.py build-bench/bench-downloads)" ||
  echo "bench.sh: the mmdb could not be fetched; the libmaxminddb comparison is skipped" >&2
TARNWELL_BENCH_MMDB="${mmdb:-}" build-bench/bench/tarnwell_bench --benchmark_min_time=2 "$@"
python3 bench/whole_process.py build-bench ${TARNWELL_BENCH_AGAINST:+"$TARNWELL_BENCH_AGAINST"}
python3 bench/llc_misses.py build-bench
python3 bench/python_lookup.py build-bench
/usr/bin/python3 bench/whole_update.py build-bench
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
cp data/qqwry.dat "$stage/QQWry.dat"
(cd "$stage" && "$OLDPWD/build-bench/converter/dbconvert" >/dev/null)
mv "$stage/qqwry.db" "$stage/QQWry.db"
cp build-bench/bench/data/Sixlode.db "$stage/Sixlode.db"
mmdb4="$(python3 bench/pinned_downloads.py build-bench/bench-downloads ipv4)"
mmdb6="$(python3 bench/pinned_downloads.py build-bench/bench-downloads ipv6)"
build-bench/bench/thread_scaling "$stage" "$mmdb4" "$mmdb6"
build-bench/bench/user_ranges_cost "$stage"
