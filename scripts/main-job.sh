#!/usr/bin/env bash
# Builds Release, stages Quillet beside the shipped database, and looks up a
# few addresses: the system's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
rm -rf out && mkdir -p out
cp build/console/Quillet build/engine/libTarnwell.so data/qqwry.dat out/
out/Quillet 8.8.8.8 1.2.3.4 114.114.114.114 255.255.255.254 2001:db8::1 not-an-address
