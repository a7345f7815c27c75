#!/usr/bin/env bash
# dbconvert as a user runs it: its help and usage errors with their exit
# statuses, Sixlode.db from two small lists (with the special-purpose blocks
# over them) and MyIP.dbf from rows written
# the obvious way, each then answered by Quillet placed beside them.
# Usage: command_line_test.sh dbconvert Quillet
set -euo pipefail
dbconvert=$(realpath "$1") quillet=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect STATUS TEXT-ON-STDOUT-OR-STDERR ARGUMENTS...
expect() {
  local status=$1 text=$2; shift 2
  local got=0
  "$dbconvert" "$@" >out.txt 2>err.txt || got=$?
  [ "$got" -eq "$status" ] || fail "dbconvert $*: status $got, not $status"
  grep -qF -- "$text" out.txt err.txt || fail "dbconvert $*: no \"$text\" in its output"
}

expect 0 "Usage: dbconvert" --help
expect 2 "Try 'dbconvert --help'" --bogus
expect 2 "dbconvert: --country needs a value" --country
expect 1 "dbconvert: cannot open missing.csv" --country missing.csv

cat >country.csv <<'LIST'
2001:200::,2001:200:ffff:ffff:ffff:ffff:ffff:ffff,JP
2001:db9::,2001:db9::ff,DE
2001:db8::,2001:db8:ffff:ffff:ffff:ffff:ffff:ffff,US
LIST
cat >asn.csv <<'LIST'
2001:200::,2001:200:1b9:ffff:ffff:ffff:ffff:ffff,2500,WIDE Project
LIST
expect 0 "Sixlode.db: " --country country.csv --local asn.csv --edition "test lists"
cat >mine.csv <<'ROWS'
start,end,country,local
8.8.8.0,8.8.8.255,我的,DNS
2001:db8:1::,2001:db8:1:ffff::,我的,IPv6
ROWS
expect 0 "MyIP.dbf: 2 rows" --myip mine.csv
[ -f Sixlode.db ] && [ -f MyIP.dbf ] || fail "no Sixlode.db or MyIP.dbf"
[ "$(ls | grep -c '\.tmp$')" -eq 0 ] || fail "a temporary file was left behind"

cp "$quillet" .
answers=$(./Quillet 2001:200::1 2001:200:1ba::1 2001:db9::1234:5 8.8.8.8 2001:db8:1:ffff::1 3000::1 2001:db8::1)
# The documentation prefix answers as a special-purpose block, whatever the list says.
for line in "地址: 日本 AS2500 WIDE Project" "地址: 日本 " "地址: 德国 " "地址: 我的 DNS" "地址: 我的 IPv6" "地址: 未知数据 " \
  "地址: IANA保留地址 "; do
  grep -qxF -- "$line" <<<"$answers" || fail "Quillet did not answer \"$line\""
done
[ "$failures" -eq 0 ] || { echo "$answers"; exit 1; }
echo "dbconvert's command line and its files work"
