#!/usr/bin/env bash
# Reads Tarnwell.dll's export table with objdump -p and checks it: exactly the
# 26 names, numbered 1 to 26 in byte order of the names, and lstrcntA at the
# address of lstrcnt. Usage: export_table_test.sh OBJDUMP Tarnwell.dll
set -euo pipefail
objdump=$1 dll=$2

expected=(GetAddressA GetAddressIntV4A GetAddressIntV4W GetAddressIntV6A GetAddressIntV6W GetAddressW
  GetRecordCount IsIpv4A IsIpv4W IsIpv6A IsIpv6W LookupAddressA LookupAddressIntV4A LookupAddressIntV4W
  LookupAddressIntV6A LookupAddressIntV6W LookupAddressW ReloadDatabase ReloadDatabaseEx
  ReloadDatabaseWithPathA ReloadDatabaseWithPathW lstrcnt lstrcntA lstrcntW lstrrchrposA lstrrchrposW)

table=$("$objdump" -p "$dll")
base=$(awk '/^Ordinal Base/ {print $3}' <<<"$table")
# "[ i] +base[ ordinal] rva Export RVA" lines: ordinal -> address.
declare -A address
while read -r ordinal rva; do address[$ordinal]=$rva; done < <(
  sed -n 's/^\s*\[ *[0-9]*\] +base\[ *\([0-9]*\)\] \([0-9a-f]*\) Export RVA$/\1 \2/p' <<<"$table")
# "[ i] name" lines of the name table: name -> ordinal - base.
names=() ordinals=()
while read -r index name; do names+=("$name"); ordinals+=($((index + base))); done < <(
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *\([0-9]*\)\] \(\S*\)$/\1 \2/p' <<<"$table")

fail=0
check() { if ! eval "$1"; then echo "FAIL: $2" >&2; fail=1; fi; }
check '[ "${#names[@]}" -eq 26 ]' "26 names, found ${#names[@]}: ${names[*]}"
check '[ "${#address[@]}" -eq 26 ]' "26 addresses, found ${#address[@]}"
for i in "${!expected[@]}"; do
  check '[ "${names[$i]:-}" = "${expected[$i]}" ]' "name $((i + 1)) is ${names[$i]:-none}, not ${expected[$i]}"
  check '[ "${ordinals[$i]:-}" = "$((i + 1))" ]' "${expected[$i]} has ordinal ${ordinals[$i]:-none}, not $((i + 1))"
done
check '[ "${address[22]:-}" = "${address[23]:-x}" ]' "lstrcntA (${address[23]:-}) is not lstrcnt (${address[22]:-})"
check '[ "${address[22]:-}" != "${address[24]:-}" ]' "lstrcntW shares the address of lstrcnt"
[ $fail -eq 0 ] && echo "export table: 26 names, ordinals 1-26 in byte order, lstrcntA = lstrcnt"
exit $fail
