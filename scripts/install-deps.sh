#!/usr/bin/env bash
# Installs what building and testing Tarnwell needs on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config binutils python3 \
  libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev clang-format-14 \
  qt6-base-dev qt6-translations-l10n xvfb xauth fonts-wqy-zenhei \
  locales python3-pytest python3-setuptools python3-pip python3-venv python3-dev
# The Debian package: cpack's dependency scan needs file and dpkg-shlibdeps.
apt-get install -y -qq --no-install-recommends file dpkg-dev
# The Windows x64 cross build, GoogleTest's sources to build for it, and Wine
# to run what it builds, with Wine's own fonts for the window's pictures.
apt-get install -y -qq --no-install-recommends \
  g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine
# The shipped range lists are xz-compressed; iso-codes is the source of the
# Chinese country names in converter/lists/country_names_table.cpp, which
# converter/lists/tools/gen_country_names.py regenerates.
apt-get install -y -qq --no-install-recommends xz-utils iso-codes
# The lookup site: HTTP and its corrections store, the clients its tests and
# the main job use (curl, Debian's python3 with html5lib for the HTML5 check
# and Prometheus' own parser for /metrics, xdotool to press Ostrel's button), chromium driven by selenium for the
# page's browser test, systemd-analyze for the package's unit, and wrk and
# nginx for its benchmark.
apt-get install -y -qq --no-install-recommends \
  libboost-dev liburiparser-dev libsqlite3-dev sqlite3 curl python3-html5lib python3-prometheus-client xdotool systemd wrk \
  nginx-light logrotate \
  chromium chromium-driver python3-selenium
# The Python benchmark's other side: the MaxMind reader with its C extension;
# and libmaxminddb's headers, for the C++ benchmark's IPv6 comparison.
apt-get install -y -qq --no-install-recommends python3-maxminddb libmaxminddb-dev
# dbconvert --mmdb's file, read back in the tests by the readers people run:
# libmaxminddb's mmdblookup, the Python readers, and nginx's geoip2 module.
apt-get install -y -qq --no-install-recommends mmdb-bin python3-geoip2 libnginx-mod-http-geoip2
# The benchmarks count a lookup's cache misses under cachegrind.
apt-get install -y -qq --no-install-recommends valgrind
# The narrow-text tests also run under a GB18030 locale and a single-byte one.
locale -a | grep -qi '^zh_CN\.gb18030$' || localedef -i zh_CN -f GB18030 zh_CN.GB18030
locale -a | grep -qi '^en_US\.iso88591$' || localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
