#!/usr/bin/env bash
# dbconvert as a user runs it: its help and usage errors with their exit
# statuses, Sixlode.db from two small lists (with the special-purpose blocks
# over them) and MyIP.dbf from rows written the obvious way, each then
# answered by Quillet placed beside them; outputs that are not regular files,
# lists read from pipes, a closed standard output and a locale's edition text.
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
  timeout 60 "$dbconvert" "$@" >out.txt 2>err.txt || got=$?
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
# -o replaces only a regular file that is not one of the run's inputs.
mkfifo fifo.db
ln -s Sixlode.db link.db
mkdir dir.db
cp country.csv country.saved
for target in fifo.db link.db dir.db country.csv; do
  expect 1 "dbconvert: will not write $target" --country country.csv -o "$target"
done
[ -p fifo.db ] && [ -L link.db ] && [ -d dir.db ] || fail "-o replaced a special file"
cmp -s country.csv country.saved || fail "-o overwrote its own input"
if mknod node c 1 3 2>/dev/null; then  # a device node of our own, where we may make one
  expect 1 "dbconvert: will not write node: it is not a regular file" --country country.csv -o node
  [ -c node ] || fail "-o replaced a device node"
fi

# Streams are read to their end; a FIFO nobody writes to is empty, not a hang.
expect 0 "piped.db: " --country <(cat country.csv) --local <(cat asn.csv) --edition "test lists" -o piped.db
cmp -s piped.db Sixlode.db || fail "a list read from a pipe gave another database"
mkfifo idle.fifo
expect 1 "dbconvert: idle.fifo holds no range" --country idle.fifo -o idle.db
mkdir fifo-dat && mkfifo fifo-dat/qqwry.dat
(cd fifo-dat && timeout 20 "$dbconvert" >out.txt 2>&1) && fail "an empty qqwry.dat FIFO was converted"
[ $? -ne 124 ] || fail "dbconvert waited for a writer to qqwry.dat"

# Output that cannot be written is a failure; the edition is text in the user's locale.
status=0
"$dbconvert" --help >&- 2>err.txt || status=$?
[ "$status" -eq 1 ] && grep -qF "cannot write to standard output" err.txt || fail "--help to a closed stdout: $status"
if locale -a | grep -qix zh_CN.gb18030; then
  LC_ALL=zh_CN.GB18030 expect 0 "gb.db: " --country country.csv -o gb.db --edition "$(printf '版本' | iconv -f UTF-8 -t GB18030)"
  grep -qF "版本" gb.db || fail "--edition under GB18030 was not stored as UTF-8"
  LC_ALL=zh_CN.GB18030 expect 2 "--edition is not valid text" --country country.csv -o bad.db --edition $'\xff'
fi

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
