#!/usr/bin/env bash
# Reads Tarnwell.dll's export table with objdump -p and checks it against the
# export list generated from engine/library/exports.txt: exactly the listed
# names, numbered 1 to N in byte order of the names, each alias at the address
# of its function and every other name at an address of its own.
# Usage: export_table_test.sh OBJDUMP Tarnwell.dll export_list.txt
set -euo pipefail
objdump=$1 dll=$2 list=$3

# "ordinal name [target]" lines.
expected=() aliasOf=()
while read -r ordinal name target; do
  expected[ordinal - 1]=$name
  aliasOf[ordinal - 1]=${target:-}
done <"$list"
count=${#expected[@]}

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
check '[ "$count" -gt 0 ]' "the export list $list is empty"
check '[ "${#names[@]}" -eq "$count" ]' "$count names, found ${#names[@]}: ${names[*]}"
check '[ "${#address[@]}" -eq "$count" ]' "$count addresses, found ${#address[@]}"
for i in "${!expected[@]}"; do
  check '[ "${names[$i]:-}" = "${expected[$i]}" ]' "name $((i + 1)) is ${names[$i]:-none}, not ${expected[$i]}"
  check '[ "${ordinals[$i]:-}" = "$((i + 1))" ]' "${expected[$i]} has ordinal ${ordinals[$i]:-none}, not $((i + 1))"
  check '[ "$i" -eq 0 ] || [[ "${expected[$i - 1]}" < "${expected[$i]}" ]]' "${expected[$i]} is not in byte order"
done
# Ordinals of the functions (not aliases) by their addresses.
declare -A owner
for i in "${!expected[@]}"; do
  [ -n "${aliasOf[$i]}" ] && continue
  rva=${address[$((i + 1))]:-}
  check '[ -z "${owner[$rva]:-}" ]' "${expected[$i]} shares its address $rva with ${owner[$rva]:-}"
  owner[$rva]=${expected[$i]}
done
for i in "${!expected[@]}"; do
  [ -z "${aliasOf[$i]}" ] && continue
  rva=${address[$((i + 1))]:-}
  check '[ "${owner[$rva]:-}" = "${aliasOf[$i]}" ]' "${expected[$i]} ($rva) is not ${aliasOf[$i]}"
done
[ $fail -eq 0 ] && echo "export table: $count names, ordinals 1-$count in byte order, aliases at their functions"
exit $fail
