#!/usr/bin/env bash
# Takes the read-me's pictures after a lookup of 8.8.8.8 with the shipped
# QQWry.dat: docs/images/ostrel-linux.png (the Qt window on a virtual
# display), docs/images/ostrel-windows.png (the Win32 window under Wine on a
# virtual display) and docs/images/site-page.png (tarnwell-site's page in
# headless chromium, by its browser test). Needs build/ (scripts/build.sh) and
# build-mingw/ (scripts/windows-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/docs/images
mkdir -p "$out"
work=$(mktemp -d)
. scripts/wine-prefix.sh "$work"
mkdir "$work/linux" "$work/windows"
display=(xvfb-run -a -s '-screen 0 1024x768x24')

SITE_SCREENSHOT=$out/site-page.png ctest --test-dir build -R '^Site\.Browser$' --output-on-failure >/dev/null

cp build/tests/window/ostrel_screenshot data/qqwry.dat "$work/linux/"
QT_QPA_PLATFORM=xcb "${display[@]}" "$work/linux/ostrel_screenshot" 8.8.8.8 "$out/ostrel-linux.png"

cp build-mingw/tests/window/win32/ostrel_screenshot.exe data/qqwry.dat "$work/windows/"
(cd "$work/windows" && LC_ALL=C.UTF-8 "${display[@]}" wine ostrel_screenshot.exe 8.8.8.8 shot.bmp)
python3 - "$work/windows/shot.bmp" "$out/ostrel-windows.png" <<'PYTHON'
# A 32-bit bottom-up BMP to an RGB PNG.
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset = struct.unpack_from("<I", data, 10)[0]
width, height = struct.unpack_from("<ii", data, 18)
rows = []
for y in range(height - 1, -1, -1):
    row = data[offset + y * width * 4: offset + (y + 1) * width * 4]
    rows.append(b"\0" + b"".join(bytes((row[i + 2], row[i + 1], row[i])) for i in range(0, len(row), 4)))
chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PYTHON
echo "wrote $out/site-page.png, $out/ostrel-linux.png and $out/ostrel-windows.png"
