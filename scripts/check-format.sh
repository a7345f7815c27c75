#!/usr/bin/env bash
# Checks that C and C++ sources follow .clang-format: the files given, or every
# one that git tracks. The generated GB18030 table is left as its generator
# writes it. Prints what clang-format would change and fails if anything.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^engine/formats/gb18030_table\.cpp$')
fi
[ ${#files[@]} -gt 0 ] || exit 0
# One version for everyone: formatting rules shift between releases.
clang-format-14 --dry-run --Werror "${files[@]}"
