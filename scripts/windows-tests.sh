#!/usr/bin/env bash
# Cross-builds Tarnwell.dll, Quillet.exe, dbconvert.exe, Ostrel.exe and the
# tests for Windows x64 with MinGW-w64 into build-mingw/, and runs the Windows
# checks under Wine: the engine suite, the export table, a C program that
# loads Tarnwell.dll, Quillet.exe and dbconvert.exe (on QQWry.dat and on the
# range lists) against the Linux build in build/ (scripts/build.sh builds it),
# the Win32 window driven through its messages on a virtual display, the
# archive, and the cross build on its own (no Linux build named).
# Installs nothing: see scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
test -x build/console/Quillet -a -x build/converter/dbconvert -a -x build/site/tarnwell-site ||
  { echo "windows-tests: build the Linux tree in build/ first (scripts/build.sh)" >&2; exit 1; }

# The window is named on: a build-mingw/ configured before Ostrel.exe existed
# keeps it off in its cache.
cmake -S . -B build-mingw --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTARNWELL_WARNINGS_AS_ERRORS=ON -DTARNWELL_BUILD_WINDOW=ON -DTARNWELL_LINUX_BUILD="$PWD/build"
cmake --build build-mingw -j"$(nproc)"

# Wine in a prefix of its own; the window tests get a virtual display below.
. scripts/wine-prefix.sh "$(mktemp -d)"
LC_ALL=C.UTF-8 xvfb-run -a -s '-screen 0 1024x768x24' \
  ctest --test-dir build-mingw --output-on-failure -j"$(nproc)" -R '^(engine_tests|Windows\.)'

# The archive a Windows user downloads, unpacked into an empty folder and run from there.
(cd build-mingw && cpack -G ZIP > /dev/null)
bash packaging/windows/check_archive.sh "$(command -v wine)" build-mingw/Tarnwell-*-win64.zip build/console/Quillet

# The cross build on its own, with no Linux build named, makes the archive's
# Sixlode.db with a dbconvert it builds for this machine: the same file.
cmake -S . -B build-mingw-alone --toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_WINDOW=OFF > /dev/null
cmake --build build-mingw-alone -j"$(nproc)" --target tarnwell_windows_databases > /dev/null
cmp build-mingw-alone/windows-databases/Sixlode.db build-mingw/windows-databases/Sixlode.db
echo "the cross build on its own makes the same Sixlode.db"
