#!/usr/bin/env bash
# The refreshed QQWry.db this build made from the shipped QQWry.dat and IPv4
# country list, beside the exact QQWry.dat, as a user reads them through
# Quillet: a range abroad that has changed hands answers its new country,
# places in China and the well-known ones abroad answer as before, and the
# edition address names both editions.
# Usage: shipped_refreshed_test.sh Quillet QQWry.db qqwry.dat
set -euo pipefail
quillet=$(realpath "$1") refreshed=$(realpath "$2") qqwry=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/refreshed" "$work/exact"
cp "$quillet" "$work/refreshed/" && cp "$refreshed" "$work/refreshed/QQWry.db"
cp "$quillet" "$work/exact/" && cp "$qqwry" "$work/exact/QQWry.dat"
answer() { "$work/$1/Quillet" "$2" | sed -n 's/^地址: //p'; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[[ "$(answer refreshed 47.209.204.199)" == 美国* ]] || fail "47.209.204.199 answers $(answer refreshed 47.209.204.199)"
[[ "$(answer exact 47.209.204.199)" == 加拿大* ]] || fail "the exact data no longer places 47.209.204.199 in Canada"
for address in 8.8.8.8 114.114.114.114 1.2.4.8 202.96.128.86 127.0.0.1 192.168.1.1; do
  [ "$(answer refreshed "$address")" = "$(answer exact "$address")" ] ||
    fail "$address: $(answer refreshed "$address"), not $(answer exact "$address")"
done
edition=$(answer refreshed 255.255.255.254)
[[ "$edition" =~ ^纯真网络\ 2024年01月17日IP数据\ \+\ [0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "the edition address answers $edition"
[ "$failures" -eq 0 ]
echo "the refreshed QQWry.db answers as it should"
