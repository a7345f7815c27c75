#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, then builds and runs a small
# outside project against it twice: found through pkg-config and through
# find_package. The prefix differs from the one configured, which proves the
# installed files point at their own tree.
#
# Usage: install_consumer_test.sh CMAKE BUILD_DIR CONSUMER_DIR C_COMPILER
#          VERSION SOVERSION LIBDIR BINDIR PROGRAM...
set -euo pipefail
cmake=$1 build=$2 consumer=$3 cc=$4 version=$5 soversion=$6 libdir=$7 bindir=$8
shift 8

fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix"

for program in "$@"; do
  [[ -x $prefix/$bindir/$program ]] || fail "$program is not installed in $bindir"
done

# Links by soname, and only the prefix's library can satisfy it. (Outputs are
# captured whole: grep -q leaving a pipe early would fail it under pipefail.)
check_links_installed_library() {
  local dynamic loaded
  dynamic=$(readelf -d "$1")
  loaded=$(ldd "$1")
  grep -q "(NEEDED).*\[libTarnwell\.so\.$soversion\]" <<<"$dynamic" \
    || fail "$1 does not need libTarnwell.so.$soversion"
  grep -q "libTarnwell\.so\.$soversion => $prefix/$libdir/" <<<"$loaded" \
    || fail "$1 does not load the installed library: $loaded"
  "$1" || fail "$1 answered wrongly"
}

echo "== pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
pkg-config --exact-version="$version" tarnwell || fail "pkg-config does not offer tarnwell $version"
flags=$(pkg-config --cflags --libs tarnwell)
# Word splitting of the flags is intended.
# shellcheck disable=SC2086
"$cc" -Wall -Wextra -Werror "$consumer/consumer.c" -o "$work/pc-consumer" $flags -Wl,-rpath,"$prefix/$libdir"
check_links_installed_library "$work/pc-consumer"

echo "== find_package"
"$cmake" -S "$consumer" -B "$work/cmake-build" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" -DTARNWELL_EXPECTED_VERSION="$version" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror"
grep -q "^Tarnwell_DIR:PATH=$prefix/" "$work/cmake-build/CMakeCache.txt" \
  || fail "find_package found a Tarnwell outside the prefix"
"$cmake" --build "$work/cmake-build"
check_links_installed_library "$work/cmake-build/consumer"

echo "installed tree serves pkg-config and find_package consumers"
