#!/usr/bin/env bash
# Builds Release, converts the shipped QQWry.dat into the engine's own
# qqwry.db and the shipped IPv6 range lists into Sixlode.db, stages Quillet
# beside them, looks up a few addresses (the system's main job) and starts
# Ostrel for a moment.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
rm -rf out && mkdir -p out
cp build/console/Quillet build/converter/dbconvert build/window/Ostrel build/engine/libTarnwell.so data/qqwry.dat out/
(cd out && ./dbconvert)
# Sixlode.db, the IPv6 database, from the published range lists in data/.
bash scripts/build-sixlode.sh out/dbconvert out/Sixlode.db
# qqwry.db loads as QQWry.db and answers before QQWry.dat; Sixlode.db answers IPv6.
out/Quillet 8.8.8.8 1.2.3.4 114.114.114.114 255.255.255.254 2001:200::1 2001:4860:4860::8888 240e::1 2001:db8::1 \
  not-an-address
# Ostrel opens its window and stays up until stopped; where there is no
# display it gets a virtual one.
if [ -n "${DISPLAY:-}" ]; then display=(); else display=(xvfb-run -a); fi
status=0
"${display[@]}" timeout 3 out/Ostrel || status=$?
if [ "$status" -ne 124 ]; then
  echo "Ostrel ended early (status $status)" >&2
  exit 1
fi
echo "Ostrel ran for 3 seconds and was stopped."
