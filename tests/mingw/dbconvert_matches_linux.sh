#!/usr/bin/env bash
# dbconvert.exe under Wine and the Linux dbconvert, each run in a directory
# holding the shipped QQWry.dat, write byte-identical qqwry.db and
# out-qqwry.txt files.
# Usage: dbconvert_matches_linux.sh WINE dbconvert.exe dbconvert qqwry.dat
set -euo pipefail
wine=$1 windows=$2 linux=$3 data=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/windows" "$work/linux"
cp "$data" "$work/windows/qqwry.dat"
cp "$data" "$work/linux/qqwry.dat"
(cd "$work/linux" && "$linux" > /dev/null)
(cd "$work/windows" && "$wine" "$windows" > /dev/null)
status=0
for file in qqwry.db out-qqwry.txt; do
  if cmp "$work/linux/$file" "$work/windows/$file"; then
    echo "$file: $(stat -c %s "$work/windows/$file") bytes, identical"
  else
    status=1
  fi
done
# Nothing but the two outputs is left behind: no temporary file survives.
ls "$work/windows" | grep -v -x -e qqwry.dat -e qqwry.db -e out-qqwry.txt && status=1
exit $status
