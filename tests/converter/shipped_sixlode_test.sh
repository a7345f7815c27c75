#!/usr/bin/env bash
# The Sixlode.db this build made from the shipped lists and QQWry.dat, as a
# Chinese user reads its answers through Quillet: the three large operators
# named in Chinese, the special-purpose blocks without a country, and a
# Cambodian network under the IPv4 data's name for Cambodia.
# Usage: shipped_sixlode_test.sh Quillet Sixlode.db
set -euo pipefail
quillet=$(realpath "$1") sixlode=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Sixlode.db alone beside Quillet, so that every IPv6 answer is its own.
cp "$quillet" "$work/"
cp "$sixlode" "$work/Sixlode.db"
cd "$work"
failures=0
while IFS='|' read -r address pattern; do
  answer=$(./Quillet "$address" | sed -n 's/^地址: //p')
  grep -qE -- "$pattern" <<<"$answer" || {
    echo "FAIL: $address answers \"$answer\", not /$pattern/"
    failures=$((failures + 1))
  }
done <<'CASES'
240e::1|^中国 电信 AS[0-9]+$
2408:8000::1|^中国 联通 AS[0-9]+$
2409:8000::1|^中国 移动 AS[0-9]+$
2400:dd01::1|^中国 科技网 AS7497$
2001:db8::1|^IANA保留地址 $
::1|^本机地址 $
fe80::1|^本地 链路$
fc00::1|^局域网 对方和您在同一内部网$
ff02::1|^IANA保留地址 用于多点传送$
2001:de8:1d::1|^柬埔寨 
2001:200:1b9::1|^[^ ]+ AS2500 WIDE Project$
CASES
[ "$failures" -eq 0 ]
echo "the shipped Sixlode.db answers as a Chinese user reads it"
