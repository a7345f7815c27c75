#!/usr/bin/env bash
# Builds Sixlode.db from the range lists in data/ (or in the folder given as
# the third argument, laid out like data/) with the dbconvert given as the
# first argument, into the file given as the second: countries from the
# country list, the holes it leaves filled from the asn-country list, network
# names from the asn list, and for networks in China the operator's name as
# the QQWry.dat beside the lists words it, found through each AS's IPv4 ranges.
set -euo pipefail
dbconvert="$(realpath "$1")"
output="$(realpath -m "$2")"
scripts="$(dirname "$(realpath "$0")")"
data="$(realpath "${3:-$scripts/../data}")"
qqwry="$data/qqwry.dat"

lists="$(mktemp -d)"
trap 'rm -rf "$lists"' EXIT
# The edition, which Ostrel's report shows: "ip-location-db 2.3.2026061719"
# when every list shares its version, else each package with its own.
source "$scripts/range-lists.sh"
unpack_range_lists "$lists" "$data"
cd "$lists"
"$dbconvert" --country geo-whois-asn-country-ipv6.csv --fill asn-country-ipv6.csv --local asn-ipv6.csv \
  --operators asn-ipv4.csv --qqwry "$qqwry" --edition "ip-location-db $edition" -o "$output"
