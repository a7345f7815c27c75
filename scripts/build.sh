#!/usr/bin/env bash
# Configures and builds build/, the one Linux build that the tests, the main
# job and the Windows checks share: configured the same way by each of them,
# so that none of them reconfigures the folder under another.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTARNWELL_WARNINGS_AS_ERRORS=ON
cmake --build build -j"$(nproc)"
