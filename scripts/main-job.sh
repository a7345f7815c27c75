#!/usr/bin/env bash
# Builds Release, converts the shipped QQWry.dat into the engine's own
# qqwry.db (kept as out/exact/qqwry.db) and into the refreshed QQWry.db that
# the programs answer from, the shipped IPv6 range lists into Sixlode.db, exports
# them all as the MaxMind DB file Tarnwell.mmdb (one address looked up in it
# with mmdblookup), stages Quillet beside them, looks up a few addresses (the
# system's main job), starts Ostrel for a moment, then starts the lookup site
# on 127.0.0.1, asks it with curl and lets Ostrel press 本机外网IP against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
rm -rf out && mkdir -p out
cp build/console/Quillet build/converter/dbconvert build/window/Ostrel build/site/tarnwell-site \
  build/engine/libTarnwell.so data/qqwry.dat out/
# The exact conversion, as dbconvert makes it without arguments, kept aside.
(cd out && ./dbconvert)
mkdir -p out/exact && mv out/qqwry.db out/out-qqwry.txt out/exact/
# QQWry.db: the same with its ranges abroad brought up to date from the
# registries' IPv4 country list in data/ (it answers before QQWry.dat), and
# Sixlode.db, the IPv6 database, from the published range lists in data/.
bash scripts/build-databases.sh out/dbconvert out
# Tarnwell.mmdb, the same answers as one MaxMind DB file for the programs that
# read that format: one address looked up in it with libmaxminddb's tool.
mmdblookup --file out/Tarnwell.mmdb --ip 114.114.114.114 tarnwell
out/Quillet 8.8.8.8 1.2.3.4 114.114.114.114 47.209.204.199 255.255.255.254 2001:200::1 2001:da8::1 \
  2001:4860:4860::8888 240e::1 2001:0:4136:e378:8000:63bf:f7f7:f7f7 2001:db8::1 not-an-address
# Ostrel opens its window and stays up until stopped; where there is no
# display it gets a virtual one.
if [ -n "${DISPLAY:-}" ]; then display=(); else display=(xvfb-run -a); fi
status=0
"${display[@]}" timeout 3 out/Ostrel || status=$?
if [ "$status" -ne 124 ]; then
  echo "Ostrel ended early (status $status)" >&2
  exit 1
fi
echo "Ostrel ran for 3 seconds and was stopped."

# The lookup site, from the databases beside it in out/, on a free port.
site_log=$(mktemp)
out/tarnwell-site --listen 127.0.0.1:0 --corrections out/corrections.sqlite --access-log out/site-access.log \
  2>"$site_log" &
site_pid=$!
trap 'kill "$site_pid" 2>/dev/null || true; rm -f "$site_log"' EXIT
for _ in $(seq 100); do grep -q "listening on" "$site_log" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on //p' "$site_log")
if [ -z "$url" ]; then
  echo "tarnwell-site did not start: $(cat "$site_log")" >&2
  exit 1
fi
host=${url#http://}
host=${host%/}
echo "tarnwell-site listens on $url"
echo "\$ curl ${url}getip"
curl -sS "${url}getip"
echo "\$ curl '${url}json?ip=240e::1'"
curl -sS "${url}json?ip=240e::1"

# Ostrel asks the site named in Ostrel.ini beside it; its button is pressed
# once (xdotool, at the button's place in the window) and the site's access
# log shows the window's request.
printf '[Site]\nHost=%s\n' "$host" >out/Ostrel.ini
cat >"$site_log.press" <<'EOF_PRESS'
set -eu
out/Ostrel &
ostrel=$!
window=$(xdotool search --sync --onlyvisible --name 'IP地址查询工具')
# 本机外网IP: 600, 5040 twips, 1455 x 375, so its middle is at 88, 348 pixels.
xdotool mousemove --window "$window" 88 348 click 1
sleep 2
kill "$ostrel"
EOF_PRESS
"${display[@]}" bash "$site_log.press"
rm -f "$site_log.press"
if ! grep -q '"GET /getip HTTP/1.1" 200 10 "-" "ZE/1.11 (WinHttp 5.1; Windows; zh-CN) Vellamo/0"' out/site-access.log; then
  echo "Ostrel's press of 本机外网IP did not reach the site:" >&2
  cat out/site-access.log >&2
  exit 1
fi
echo "Ostrel pressed 本机外网IP and the site answered it:"
tail -n 1 out/site-access.log
kill "$site_pid"
wait "$site_pid" || true
rm -f out/Ostrel.ini
echo "tarnwell-site stopped."
