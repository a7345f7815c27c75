#!/usr/bin/env bash
# Quillet.exe under Wine and the Linux Quillet, each beside the shipped
# QQWry.dat, answer the same addresses with the same bytes. Redirected,
# Quillet.exe writes UTF-8 with CR LF line ends; the Linux build writes UTF-8
# in the C.UTF-8 locale with LF line ends.
# Usage: quillet_matches_linux.sh WINE Quillet.exe Quillet qqwry.dat
set -euo pipefail
wine=$1 windows=$2 linux=$3 data=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/windows" "$work/linux"
cp "$windows" "$data" "$work/windows/"
cp "$linux" "$data" "$work/linux/"
addresses=(8.8.8.8 1.2.3.4 114.114.114.114 0.0.0.0 255.255.255.255 202.96.128.86 2001:db8::1
  not-an-address 1.2.3 ::ffff:1.2.3.4 223.5.5.5 58.217.200.1)
LC_ALL=C.UTF-8 "$work/linux/$(basename "$linux")" "${addresses[@]}" > "$work/linux.txt"
"$wine" "$work/windows/$(basename "$windows")" "${addresses[@]}" > "$work/windows.txt"
sed 's/$/\r/' "$work/linux.txt" > "$work/linux-crlf.txt"
if cmp "$work/linux-crlf.txt" "$work/windows.txt"; then
  echo "Quillet.exe: $(grep -c '^ IP : ' "$work/linux.txt") answers, the same bytes as Linux (CR LF line ends)"
else
  diff <(tr -d '\r' < "$work/windows.txt") "$work/linux.txt" | head -20
  exit 1
fi
