#!/usr/bin/env bash
# The Sixlode.db this build made from the shipped lists and QQWry.dat, as a
# Chinese user reads its answers through Quillet: the three large operators
# named in Chinese, the special-purpose blocks without a country, a
# Cambodian network under the IPv4 data's name for Cambodia, the networks of
# China and Japan inside the registry's wide blocks, and Teredo.
# Usage: shipped_sixlode_test.sh Quillet Sixlode.db qqwry.dat
set -euo pipefail
quillet=$(realpath "$1") sixlode=$(realpath "$2") qqwry=$(realpath "$3")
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
2001:da8::1|^中国 
2001:250::1|^中国 
2001:dc7:1000::1|^中国 
2001:200::1|^日本 
2001:218::1|^日本 
2001:268::1|^日本 
2001:c78::1|^澳大利亚 
2001:8000::1|^澳大利亚 
CASES

# With the IPv4 data beside it, a Teredo address answers as its client's
# address, and one whose client address locates no one as the lists say.
cp "$qqwry" QQWry.dat
teredo=$(./Quillet 2001:0:4136:e378:8000:63bf:f7f7:f7f7 | sed -n 's/^地址: //p')
direct=$(./Quillet 8.8.8.8 | sed -n 's/^地址: //p')
[ -n "$direct" ] && [ "$teredo" = "$direct" ] || { echo "FAIL: Teredo answers \"$teredo\", 8.8.8.8 \"$direct\""; failures=$((failures + 1)); }
[ "$(./Quillet 2001::1 | sed -n 's/^地址: //p')" != "$(./Quillet 255.255.255.254 | sed -n 's/^地址: //p')" ] ||
  { echo "FAIL: 2001::1 answers as the edition address"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
echo "the shipped Sixlode.db answers as a Chinese user reads it"
