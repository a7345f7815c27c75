#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them once: every lookup form on the
# real data next to the plain binary search over the same range starts, the
# reload of the three files, and the whole converter; then a lookup's cost
# from Python.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_BENCH=ON \
  -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_WINDOW=OFF
cmake --build build-bench -j"$(nproc)" --target tarnwell_bench Tarnwell dbconvert
build-bench/bench/tarnwell_bench --benchmark_min_time=2 "$@"
python3 bench/python_lookup.py build-bench
