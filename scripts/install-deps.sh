#!/usr/bin/env bash
# Installs what building and testing Tarnwell needs on Debian 12 (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config binutils python3 \
  libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev \
  qt6-base-dev xvfb xauth fonts-wqy-zenhei \
  locales
# The Windows x64 cross build, GoogleTest's sources to build for it, and Wine
# to run what it builds, with Wine's own fonts for the window's pictures.
apt-get install -y -qq --no-install-recommends \
  g++-mingw-w64-x86-64-posix googletest wine wine64 fonts-wine
# The narrow-text tests also run under a GB18030 locale and a single-byte one.
locale -a | grep -qi '^zh_CN\.gb18030$' || localedef -i zh_CN -f GB18030 zh_CN.GB18030
locale -a | grep -qi '^en_US\.iso88591$' || localedef -i en_US -f ISO-8859-1 en_US.ISO-8859-1
