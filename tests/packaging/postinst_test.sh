#!/usr/bin/env bash
# The package's postinst on state folders of its own: which edition it makes
# current after an install or an upgrade, and what it keeps as previous.
# The script is configured here as CMake configures it, with this test's
# folders, and its ldconfig is a stand-in that only notes the call.
#
# Usage: tests/packaging/postinst_test.sh   (from anywhere)
set -euo pipefail
template="$(dirname "$(realpath "$0")")/../../cmake/debian/postinst.in"
lists="$(dirname "$(realpath "$0")")/../../data/range-lists.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

state=$work/state
packaged=$work/share/edition
mkdir -p "$packaged/inputs" "$work/bin"
cp "$lists" "$packaged/inputs/range-lists.txt"
shipped=$(sed -n 's/^@ip-location-db\/asn \([^ ]*\) .*/\1/p' "$lists" | head -n 1)
sed -e "s|@STATE@|$state|g" -e "s|@PACKAGED@|$packaged|g" "$template" >"$work/postinst"
printf '#!/bin/sh\necho called >>"%s"\n' "$work/ldconfig.calls" >"$work/bin/ldconfig"
chmod +x "$work/bin/ldconfig"

# An edition of the updater's in the state folder, its lists of `version`
# (the asn lists alone of `asn`, when given).
edition() {
  mkdir -p "$state/editions/$1/inputs"
  sed -e "s/ $shipped / $2 /" -e "/^@ip-location-db\/asn /s/ $2 / ${3:-$2} /" "$lists" \
    >"$state/editions/$1/inputs/range-lists.txt"
}

# case | what the state folder holds before | current after | previous after
cases=(
  "first install|nothing|$packaged|"
  "current leads nowhere|dangling|$packaged|"
  "an older update|older|$packaged|editions/old"
  "an update of the same lists|same|editions/same|"
  "a newer update|newer|editions/new|"
  "an update newer in one list only|mixed|editions/mixed|"
  "a folder of the administrator's|own|own|"
  "the packaged edition|packaged|$packaged|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name before current previous <<<"$row"
  rm -rf "$state" "$work/ldconfig.calls"
  mkdir -p "$state"
  case $before in
    nothing) rmdir "$state" ;;
    dangling) ln -s editions/gone "$state/current" ;;
    older) edition old 2.3.2026010100 && ln -s editions/old "$state/current" ;;
    same) edition same "$shipped" && ln -s editions/same "$state/current" ;;
    newer) edition new 2.3.2099010100 && ln -s editions/new "$state/current" ;;
    # Older lists but a newer AS list: not older as a whole, so kept.
    mixed) edition mixed 2.3.2026010100 2.3.2099010100 && ln -s editions/mixed "$state/current" ;;
    own) mkdir "$state/own" && ln -s own "$state/current" ;;
    packaged) ln -s "$packaged" "$state/current" ;;
  esac
  PATH="$work/bin:$PATH" sh "$work/postinst" configure || fail "$name: postinst failed"
  [[ $(readlink "$state/current") == "$current" ]] || fail "$name: current is $(readlink "$state/current"), not $current"
  [[ $(readlink "$state/previous" || true) == "$previous" ]] \
    || fail "$name: previous is $(readlink "$state/previous" || true), not ${previous:-none}"
  [[ -s $work/ldconfig.calls ]] || fail "$name: ldconfig was not run"
  if compgen -G "$state/.*.new" >/dev/null; then fail "$name: a temporary link is left"; fi
done
echo "postinst makes the right edition current in each of ${#cases[@]} cases"
