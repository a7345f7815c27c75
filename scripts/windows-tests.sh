#!/usr/bin/env bash
# Cross-builds Tarnwell.dll, Quillet.exe, dbconvert.exe and the engine tests
# for Windows x64 with MinGW-w64 into build-mingw/, and runs the Windows
# checks under Wine: the engine suite, the export table, a C program that
# loads Tarnwell.dll, and Quillet.exe and dbconvert.exe (on QQWry.dat and on
# the range lists) against the Linux build in build/ (scripts/test.sh builds
# it). Installs nothing: see scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
test -x build/console/Quillet -a -x build/converter/dbconvert ||
  { echo "windows-tests: build the Linux tree in build/ first (scripts/test.sh)" >&2; exit 1; }

cmake -S . -B build-mingw --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTARNWELL_WARNINGS_AS_ERRORS=ON -DTARNWELL_BUILD_WINDOW=OFF -DTARNWELL_LINUX_BUILD="$PWD/build"
cmake --build build-mingw -j"$(nproc)" --target Tarnwell Quillet dbconvert engine_tests load_library

# Headless Wine in a prefix of its own; console programs need no display.
export WINEDEBUG=-all WINEPREFIX
WINEPREFIX=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# An English locale gives Wine the ANSI code page 1252 that the code-page
# test is written for.
LC_ALL=C.UTF-8 wineboot --init > /dev/null 2>&1 || true
LC_ALL=C.UTF-8 ctest --test-dir build-mingw --output-on-failure -j"$(nproc)" -R '^(engine_tests|Windows\.)'
