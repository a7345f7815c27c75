#!/usr/bin/env bash
# Builds Sixlode.db from the range lists in data/ with the dbconvert given as
# the first argument, into the file given as the second.
set -euo pipefail
dbconvert="$(realpath "$1")"
output="$(realpath -m "$2")"
cd "$(dirname "$0")/.."

lists="$(mktemp -d)"
trap 'rm -rf "$lists"' EXIT
# The edition names the lists: "ip-location-db: geo-whois-asn-country 2.3..., asn 2.3...".
edition=""
while read -r package version _ file; do
  xz -dc "data/$file.xz" >"$lists/$file"
  edition+="${edition:+, }${package#*/} $version"
done < <(grep -v '^#' data/range-lists.txt)
cd "$lists"
"$dbconvert" --country geo-whois-asn-country-ipv6.csv --local asn-ipv6.csv \
  --edition "ip-location-db: $edition" -o "$output"
