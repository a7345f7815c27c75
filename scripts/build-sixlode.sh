#!/usr/bin/env bash
# Builds Sixlode.db from the range lists in data/ with the dbconvert given as
# the first argument, into the file given as the second.
set -euo pipefail
dbconvert="$(realpath "$1")"
output="$(realpath -m "$2")"
cd "$(dirname "$0")/.."

lists="$(mktemp -d)"
trap 'rm -rf "$lists"' EXIT
# The edition, which Ostrel's report shows: "ip-location-db 2.3.2026061719"
# when both lists share their version, else each list with its own.
edition="" versions=()
while read -r package version _ file; do
  xz -dc "data/$file.xz" >"$lists/$file"
  edition+="${edition:+, }${package#*/} $version"
  versions+=("$version")
done < <(grep -v '^#' data/range-lists.txt)
if [ "$(printf '%s\n' "${versions[@]}" | sort -u | wc -l)" -eq 1 ]; then
  edition="${versions[0]}"
fi
cd "$lists"
"$dbconvert" --country geo-whois-asn-country-ipv6.csv --local asn-ipv6.csv \
  --edition "ip-location-db $edition" -o "$output"
