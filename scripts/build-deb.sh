#!/usr/bin/env bash
# Builds the Debian package tarnwell_<version>_<arch>.deb in build-deb/: a
# Release build for /usr whose library, Quillet and Ostrel share
# /usr/lib/tarnwell with links to the databases of the current edition in
# /var/lib/tarnwell (the packaged one until an update), with the Python
# package (and its compiled module) for Debian's python3.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DTARNWELL_INSTALL_MODULEDIR=lib/tarnwell -DTARNWELL_INSTALL_STATEDIR=/var/lib/tarnwell \
  -DTARNWELL_INSTALL_PYTHONDIR=lib/python3/dist-packages \
  -DPython3_EXECUTABLE=/usr/bin/python3
cmake --build build-deb -j"$(nproc)"
(cd build-deb && cpack -G DEB)
