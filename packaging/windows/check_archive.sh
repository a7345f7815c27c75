#!/usr/bin/env bash
# Unpacks the Windows archive into an empty folder of the Wine prefix and
# checks that it holds what a Windows user needs, and that the programs run
# from it: Quillet.exe answers an IPv4 and an IPv6 address as the Linux
# Quillet does from the same databases, and dbconvert.exe converts the
# archive's QQWry.dat.
# Usage: check_archive.sh WINE Tarnwell-*.zip LINUX_QUILLET  (WINEPREFIX set)
set -euo pipefail
wine=$1 archive=$(realpath "$2") linux_quillet=$(realpath "$3")
work="$WINEPREFIX/drive_c/archive-check"
rm -rf "$work"
mkdir -p "$work/unpacked" "$work/convert" "$work/linux"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
top="$work/unpacked/$(basename "$archive" .zip)"

expected="Ostrel.exe Ostrel.ini QQWry.dat Sixlode.db Quillet.exe README.txt LICENSE NOTICE Tarnwell.dll dbconvert.exe
  include/tarnwell.h lib/libTarnwell.dll.a"
status=0
for file in $expected; do
  [ -s "$top/$file" ] || { echo "FAIL: the archive has no $file" >&2; status=1; }
done

# From the unpacked folder, as a user would start it.
addresses="8.8.8.8 2001:200::1"
answer=$(cd "$top" && "$wine" Quillet.exe $addresses | tr -d '\r')
cp "$linux_quillet" "$top/QQWry.dat" "$top/Sixlode.db" "$work/linux/"
expected_answer=$(cd "$work/linux" && LC_ALL=C.UTF-8 ./Quillet $addresses)
# Both databases must answer: "未知数据" is the answer of a family without one.
if [ "$answer" = "$expected_answer" ] && [ -n "$answer" ] && ! grep -q 未知数据 <<<"$answer"; then
  echo "Quillet.exe from the archive: $(grep '^地址' <<<"$answer" | paste -sd '|')"
else
  echo "FAIL: Quillet.exe $addresses gave '$answer', not '$expected_answer'" >&2
  status=1
fi

cp "$top/QQWry.dat" "$work/convert/qqwry.dat"
(cd "$work/convert" && "$wine" "$top/dbconvert.exe" > /dev/null)
if [ -s "$work/convert/qqwry.db" ]; then
  echo "dbconvert.exe from the archive: qqwry.db of $(stat -c %s "$work/convert/qqwry.db") bytes"
else
  echo "FAIL: dbconvert.exe wrote no qqwry.db" >&2
  status=1
fi
rm -rf "$work"
exit $status
