#!/usr/bin/env bash
# Builds the refreshed QQWry.db with the dbconvert given as the first
# argument, into the file given as the second: the qqwry.dat of data/ (or of
# the folder given as the third argument, laid out like data/) converted as
# dbconvert converts it without arguments, its ranges abroad then brought up
# to date from the registries' IPv4 country list beside it, each range taken
# by the newer list named after the AS that announces it.
set -euo pipefail
dbconvert="$(realpath "$1")"
output="$(realpath -m "$2")"
scripts="$(dirname "$(realpath "$0")")"
data="$(realpath "${3:-$scripts/../data}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
source "$scripts/range-lists.sh"
unpack_range_lists "$work" "$data"
cp "$data/qqwry.dat" "$work/"
cd "$work"
"$dbconvert" --refresh geo-whois-asn-country-ipv4.csv --operators asn-ipv4.csv --edition "$list_date" -o "$output" |
  grep -v '^writing off'
