#!/usr/bin/env bash
# Builds the Debian package, checks its file list and its control data,
# installs it with apt as a user would, uses every part of it from where it
# was installed (no file copied), and removes it again without a trace.
# Needs root, on a Debian machine where tarnwell is not installed (as CI's).
#
# Usage: tests/packaging/deb_test.sh [PACKAGE.deb]   (default: build one)
set -euo pipefail
cd "$(dirname "$0")/../.."
source=$PWD

fail() { echo "FAILED: $*" >&2; exit 1; }
# Outputs are captured whole before grep: grep -q leaving a pipe early would
# fail it under pipefail.
has() { grep -qE -- "$2" <<<"$1" || fail "$3"; }

if dpkg -s tarnwell >/dev/null 2>&1 || [[ -e /usr/lib/tarnwell ]]; then
  fail "tarnwell is installed already; this test needs a system without it"
fi

if [[ $# -ge 1 ]]; then
  deb=$(realpath "$1")
else
  bash scripts/build-deb.sh
  shopt -s nullglob
  debs=("$PWD"/build-deb/tarnwell_*.deb)
  [[ ${#debs[@]} -eq 1 ]] || fail "expected one package in build-deb/, found ${#debs[@]}"
  deb=${debs[0]}
fi
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== file list ($deb)"
contents=$(dpkg-deb -c "$deb")
module=./usr/lib/tarnwell
lib=./usr/lib/$multiarch
for entry in \
    "$module/libTarnwell\.so\.1\.0\.0\$" \
    "$module/libTarnwell\.so\.1 -> libTarnwell\.so\.1\.0\.0\$" \
    "$module/Quillet\$" "$module/Ostrel\$" "$module/tarnwell-site\$" \
    "\./usr/bin/Quillet -> \.\./lib/tarnwell/Quillet\$" \
    "\./usr/bin/Ostrel -> \.\./lib/tarnwell/Ostrel\$" \
    "\./usr/bin/tarnwell-site -> \.\./lib/tarnwell/tarnwell-site\$" \
    "\./usr/bin/dbconvert\$" \
    "\./usr/lib/systemd/system/tarnwell-site\.service\$" \
    "\./etc/logrotate\.d/tarnwell-site\$" \
    "$lib/libTarnwell\.so\.1 -> \.\./tarnwell/libTarnwell\.so\.1\.0\.0\$" \
    "$lib/libTarnwell\.so -> libTarnwell\.so\.1\$" \
    "$lib/pkgconfig/tarnwell\.pc\$" \
    "$lib/cmake/Tarnwell/TarnwellConfig\.cmake\$" \
    "$lib/cmake/Tarnwell/TarnwellConfigVersion\.cmake\$" \
    "$lib/cmake/Tarnwell/TarnwellTargets\.cmake\$" \
    "\./usr/include/tarnwell\.h\$" \
    "\./usr/share/doc/tarnwell/LICENSE\$" \
    "\./usr/share/doc/tarnwell/NOTICE\$" \
    "\./usr/lib/python3/dist-packages/tarnwell/__init__\.py\$" \
    "\./usr/lib/python3/dist-packages/tarnwell/__main__\.py\$" \
    "\./usr/lib/python3/dist-packages/tarnwell/py\.typed\$" \
    "\./usr/lib/python3/dist-packages/tarnwell/_direct\.cpython-[0-9]+-$multiarch\.so\$" \
    "\./usr/lib/python3/dist-packages/tarnwell/_fields\.cpython-[0-9]+-$multiarch\.so\$"; do
  has "$contents" " $entry" "the package lacks $entry"
done
# The databases: an edition of the package's own, and in the module folder a
# link for each into the state folder's current edition.
state=/var/lib/tarnwell
packaged=/usr/share/tarnwell/edition
databases=(qqwry.dat QQWry.db Sixlode.db Tarnwell.mmdb)
for database in "${databases[@]}"; do
  pattern=${database//./\\.}
  has "$contents" " $module/$pattern -> /var/lib/tarnwell/current/$pattern\$" "the module folder lacks its link for $database"
  has "$contents" " \.$packaged/$pattern\$" "the packaged edition lacks $database"
done
has "$contents" " \.$packaged/edition\.json\$" "the packaged edition has no record"
has "$contents" " \.$packaged/inputs -> \.\./data\$" "the packaged edition names no lists"
if grep -qE '__pycache__|\.pyc$|/out-qqwry\.txt$' <<<"$contents"; then
  fail "the package carries build leftovers"
fi
# The converted database is real: about 9 MB, not an empty placeholder.
db_size=$(awk '$6 ~ /\/tarnwell\/edition\/QQWry\.db$/ {print $3}' <<<"$contents")
[[ ${db_size:-0} -gt 1000000 ]] || fail "QQWry.db is $db_size bytes"

echo "== control data"
info=$(dpkg-deb -I "$deb")
has "$info" "^ Package: tarnwell$" "wrong package name"
has "$info" "^ Version: 1\.0\.0$" "wrong version"
has "$info" "^ Architecture: $(dpkg --print-architecture)$" "wrong architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc\\+\\+6 libqt6widgets6 libqt6network6 liburiparser1 libsqlite3-0; do
  has "$depends" "(^|, )$needed( |,|$)" "Depends lacks $needed: $depends"
done
has "$(dpkg-deb -f "$deb" Recommends)" "python3" "Recommends lacks python3"
# The library's entry for packages built against it, and ldconfig on install
# and removal.
dpkg-deb -e "$deb" "$work/control"
has "$(cat "$work/control/shlibs")" "^libTarnwell 1 tarnwell \(>= 1\.0\.0\)$" "wrong shlibs entry"
has "$(cat "$work/control/postinst")" "ldconfig" "postinst does not run ldconfig"
has "$(cat "$work/control/postrm")" "ldconfig" "postrm does not run ldconfig"

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
dpkg -s tarnwell | grep -q "^Status: install ok installed$" || fail "not installed"

# Each of the module folder's databases is the one of the edition given.
links_lead_to() {
  for database in "${databases[@]}"; do
    [[ $(realpath "/usr/lib/tarnwell/$database") == "$1/$database" ]] \
      || fail "/usr/lib/tarnwell/$database leads to $(realpath -m "/usr/lib/tarnwell/$database"), not $1/$database"
  done
}
echo "== the state folder"
[[ $(readlink "$state/current") == "$packaged" ]] || fail "$state/current is not the packaged edition"
links_lead_to "$packaged"

cd "$work"
echo "== Quillet"
quillet=$(LC_ALL=C.UTF-8 Quillet 255.255.255.254 8.8.8.8 2001:200::1)
has "$quillet" "^地址: 纯真网络 2024年01月17日IP数据$" "Quillet gives no edition record: $quillet"
has "$quillet" "^ IP : 8\.8\.8\.8$" "Quillet does not answer 8.8.8.8"
has "$quillet" "^ IP : 2001:200::1$" "Quillet does not answer 2001:200::1"
if grep -q "未知数据" <<<"$quillet"; then fail "Quillet finds no database: $quillet"; fi

echo "== the packaged Tarnwell.mmdb answers as Quillet"
exported=$(mmdblookup --file /usr/lib/tarnwell/Tarnwell.mmdb --ip 8.8.8.8 tarnwell)
# mmdblookup writes each key on a line of its own, its value on the next.
country=$(sed -n '/"country":/{n;s/^ *"\(.*\)" <utf8_string>$/\1/p}' <<<"$exported")
local_text=$(sed -n '/"local":/{n;s/^ *"\(.*\)" <utf8_string>$/\1/p}' <<<"$exported")
has "$quillet" "^地址: $country $local_text\$" "Tarnwell.mmdb answers 8.8.8.8 \"$country $local_text\": $exported"

echo "== dbconvert refreshes qqwry.db from the packaged qqwry.dat"
mkdir convert && cp /usr/lib/tarnwell/qqwry.dat convert/
(cd convert && dbconvert >/dev/null)
cmp convert/qqwry.db /usr/lib/tarnwell/QQWry.db || fail "dbconvert makes another QQWry.db"

echo "== a C program built with pkg-config"
cat >app.c <<'EOF'
#include <stdio.h>
#include "tarnwell.h"

int main(void)
{
    char country[TARNWELL_TEXT_CAPACITY], local[TARNWELL_TEXT_CAPACITY];
    AddressRecordA record = {country, local};
    if (LookupAddressA("255.255.255.254", &record) != 2)
        return 1;
    printf("%s %s\n", country, local);
    printf("%llu %llu\n", (unsigned long long)GetRecordCount(DB_QQWRY_DB),
           (unsigned long long)GetRecordCount(DB_QQWRY_DAT));
    return 0;
}
EOF
flags=$(pkg-config --cflags --libs tarnwell)
# Word splitting of the flags is intended.
# shellcheck disable=SC2086
cc -Wall -Wextra -Werror app.c -o app $flags
# /lib is /usr/lib on a merged-/usr system, and the cache may name either.
has "$(ldd ./app)" "libTarnwell\.so\.1 => (/usr)?/lib/$multiarch/libTarnwell\.so\.1 " "app does not load the packaged library"
answer=$(LC_ALL=C.UTF-8 ./app)
# Both databases beside the library, found through the soname link. (The
# conversion joins ranges, so qqwry.db counts fewer.)
read -r db_ranges dat_ranges <<<"$(tail -n 1 <<<"$answer")"
[[ $(head -n 1 <<<"$answer") == "纯真网络 2024年01月17日IP数据" && $db_ranges -gt 0 && $dat_ranges -eq 547698 ]] \
  || fail "the C program answers: $answer"

echo "== Python"
python=$(env -u PYTHONPATH /usr/bin/python3 - <<'EOF'
import tarnwell
print(tarnwell.__file__)
# The compiled module answers, with the library the package found.
print(tarnwell.lookup is tarnwell._native.direct.lookup)
print(tarnwell.record_count(tarnwell.Database.QQWRY_DB), *tarnwell.lookup_many(["255.255.255.254"])[0])
EOF
)
[[ $python == "/usr/lib/python3/dist-packages/tarnwell/__init__.py"$'\n'"True"$'\n'"$db_ranges 纯真网络 2024年01月17日IP数据" ]] \
  || fail "python3 answers: $python"
has "$(env -u PYTHONPATH /usr/bin/python3 -m tarnwell --json 8.8.8.8)" '"country": "美国' "python3 -m tarnwell does not answer"

echo "== tarnwell-site and its service"
unit=/usr/lib/systemd/system/tarnwell-site.service
systemd-analyze verify "$unit" || fail "systemd-analyze refuses $unit"
for setting in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes StateDirectory=tarnwell-site; do
  grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done
# It reads the module folder, whose links lead to the current edition, beside
# the administrator's own MyIP.dbf there.
if grep -q "^ExecStart=.* --data " "$unit"; then fail "the unit reads another folder than the module folder"; fi
grep -qx "/etc/logrotate.d/tarnwell-site" /var/lib/dpkg/info/tarnwell.conffiles \
  || fail "the logrotate rule is no conffile"
logrotate --debug /etc/logrotate.d/tarnwell-site >"$work/logrotate.out" 2>&1 \
  || fail "logrotate refuses its rule: $(cat "$work/logrotate.out")"
# Installed, not enabled: nothing links it into a target.
if compgen -G "/etc/systemd/system/*.wants/tarnwell-site.service" >/dev/null; then fail "the service is enabled"; fi
tarnwell-site --listen 127.0.0.1:0 --corrections "$work/corrections.sqlite" 2>"$work/site.err" &
site_pid=$!
for _ in $(seq 50); do grep -q "listening on" "$work/site.err" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on //p' "$work/site.err")
[[ -n $url ]] || fail "tarnwell-site did not start: $(cat "$work/site.err")"
has "$(curl -s "${url}json?ip=8.8.8.8")" '"country":"美国' "tarnwell-site does not answer from the packaged databases"
has "$(curl -s "${url}getip")" "^127\.0\.0\.1$" "tarnwell-site does not answer /getip"
kill "$site_pid" && wait "$site_pid"

echo "== tarnwell-update and its timer"
for entry in "\./usr/bin/tarnwell-update -> \.\./share/tarnwell/update/tarnwell-update\$" \
    "\./usr/share/tarnwell/scripts/build-databases\.sh\$" "\./usr/share/tarnwell/data/range-lists\.txt\$" \
    "\./usr/lib/systemd/system/tarnwell-update\.service\$" "\./usr/lib/systemd/system/tarnwell-update\.timer\$"; do
  has "$contents" " $entry" "the package lacks $entry"
done
for unit in tarnwell-update.service tarnwell-update.timer; do
  systemd-analyze verify "/usr/lib/systemd/system/$unit" || fail "systemd-analyze refuses $unit"
  if compgen -G "/etc/systemd/system/*.wants/$unit" >/dev/null; then fail "$unit is enabled"; fi
done
# The installed defaults find the installed programs; the state folder is the test's.
printf '{"state": "%s"}\n' "$work/state" >"$work/update.json"
has "$(tarnwell-update --settings "$work/update.json" status)" "^current: none$" "tarnwell-update does not run"
has "$(tarnwell-update status)" "^current: packaged \(@ip-location-db/" "tarnwell-update does not name the packaged edition"

echo "== an update reaches Quillet, the library, the export and the site; an upgrade keeps it"
# The updater tests' registry on 127.0.0.1, serving their newer version of
# the shipped lists, in which this network moves from France to Italy.
moved=2a01:e00::1
PYTHONPATH="$source/tests/update" TARNWELL_TEST_SOURCE="$source" /usr/bin/python3 - "$work/registry.url" <<'EOF' &
import sys
import threading
from pathlib import Path

import local_registry

server = local_registry.Registry()
server.serve(local_registry.releases()["newer"])
Path(sys.argv[1]).write_text(server.url)
threading.Event().wait()
EOF
registry_pid=$!
for _ in $(seq 300); do [[ -s $work/registry.url ]] && break; sleep 0.1; done
[[ -s $work/registry.url ]] || fail "the local registry did not start"
tarnwell-site --listen 127.0.0.1:0 --corrections "$work/corrections.sqlite" 2>"$work/site.err" &
site_pid=$!
for _ in $(seq 50); do grep -q "listening on" "$work/site.err" && break; sleep 0.1; done
url=$(sed -n 's/.*listening on //p' "$work/site.err")
# Neither outlives a failure below.
trap 'kill "$site_pid" "$registry_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
[[ -n $url ]] || fail "tarnwell-site did not start: $(cat "$work/site.err")"
echo "$site_pid" >"$work/site.pid"
printf '{"registries": ["%s"], "site": {"pid_file": "%s"}}\n' "$(cat "$work/registry.url")" "$work/site.pid" \
  >"$work/local.json"

# Every reader's answer for the moved network: Quillet, the library from
# Python, the export, and the site (which reloads on the updater's signal).
answers() {
  has "$(LC_ALL=C.UTF-8 Quillet "$moved")" "^地址: $1" "Quillet does not answer $1 for $moved"
  has "$(env -u PYTHONPATH /usr/bin/python3 -c "import tarnwell; print(tarnwell.lookup('$moved').country)")" \
    "^$1" "the library does not answer $1 for $moved"
  has "$(mmdblookup --file /usr/lib/tarnwell/Tarnwell.mmdb --ip "$moved" tarnwell country)" "\"$1" \
    "Tarnwell.mmdb does not answer $1 for $moved"
  for _ in $(seq 50); do
    grep -q "\"country\":\"$1" <<<"$(curl -s "${url}json?ip=$moved")" && return
    sleep 0.1
  done
  fail "tarnwell-site does not answer $1 for $moved: $(curl -s "${url}json?ip=$moved")"
}
answers 法国
tarnwell-update --settings "$work/local.json" >"$work/update.out" 2>&1 || fail "the update failed: $(cat "$work/update.out")"
edition=$(realpath "$state/current")
[[ $edition == "$state"/editions/* ]] || fail "$state/current is not an edition of the updater: $edition"
[[ $(realpath "$state/previous") == "$packaged" ]] || fail "$state/previous is not the packaged edition"
links_lead_to "$edition"
answers 意大利
# A package upgrade (here the same package again) keeps the update current.
DEBIAN_FRONTEND=noninteractive apt-get install --reinstall -y -qq "$deb"
[[ $(realpath "$state/current") == "$edition" ]] || fail "reinstalling the package undid the update"
answers 意大利
tarnwell-update --settings "$work/local.json" rollback >"$work/rollback.out" 2>&1 \
  || fail "the roll-back failed: $(cat "$work/rollback.out")"
links_lead_to "$packaged"
answers 法国
kill "$site_pid" "$registry_pid" && wait "$site_pid"
trap 'rm -rf "$work"' EXIT

echo "== Ostrel"
status=0
xvfb-run -a timeout 3 Ostrel || status=$?
[[ $status -eq 124 ]] || fail "Ostrel ended early (status $status)"

cd - >/dev/null
echo "== remove"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarnwell
if dpkg -s tarnwell >/dev/null 2>&1; then fail "tarnwell is still known to dpkg"; fi
while read -r _ _ _ _ _ path _; do
  path=${path#.}
  [[ $path == */ ]] && continue
  if [[ -e $path || -L $path ]]; then fail "$path is left after removal"; fi
done <<<"$contents"
for folder in /usr/lib/tarnwell /usr/share/tarnwell /usr/lib/python3/dist-packages/tarnwell /usr/lib/"$multiarch"/cmake/Tarnwell; do
  if [[ -e $folder ]]; then fail "$folder is left after removal"; fi
done
if grep -q libTarnwell <<<"$(ldconfig -p)"; then fail "the loader's cache still names libTarnwell"; fi
if [[ -e $state || -L $state ]]; then fail "$state is left after purge"; fi
echo "the Debian package installs, serves every caller and goes again cleanly"
