#!/usr/bin/env bash
# dbconvert.exe under Wine and the Linux dbconvert build Sixlode.db from the
# shipped IPv6 range lists, and MyIP.dbf from a CSV of the user's ranges,
# byte for byte alike. The local list goes by a Chinese name, which reaches
# dbconvert.exe only through the wide command line.
# Usage: dbconvert_lists_match_linux.sh WINE dbconvert.exe dbconvert DATA_DIR
set -euo pipefail
wine=$1 windows=$2 linux=$3 data=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for side in windows linux; do
  mkdir "$work/$side"
  xz -dc "$data/geo-whois-asn-country-ipv6.csv.xz" >"$work/$side/country.csv"
  xz -dc "$data/asn-ipv6.csv.xz" >"$work/$side/网络.csv"
  printf 'start,end,country,local\r\n8.8.8.0,8.8.8.255,美国,"谷歌, DNS"\r\n2001:db8::/48,,文档,\r\n' \
    >"$work/$side/mine.csv"
done
run() {
  "$@" --country country.csv --local 网络.csv --edition "ip-location-db" > /dev/null 2>&1
  "$@" --myip mine.csv > /dev/null
}
(cd "$work/linux" && run "$linux")
(cd "$work/windows" && run "$wine" "$windows")
status=0
for file in Sixlode.db MyIP.dbf; do
  if cmp "$work/linux/$file" "$work/windows/$file"; then
    echo "$file: $(stat -c %s "$work/windows/$file") bytes, identical"
  else
    status=1
  fi
done
ls "$work/windows" | grep -v -x -e country.csv -e 网络.csv -e mine.csv -e Sixlode.db -e MyIP.dbf && status=1
exit $status
