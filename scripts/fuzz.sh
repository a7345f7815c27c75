#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a bounded time (seconds per
# target as the first argument, 60 by default). Any finding fails the run;
# its input is left in build-fuzz/findings/<target>/ to keep as a regression
# input under fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -g -O1"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DTARNWELL_LIBFUZZER=ON -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_WINDOW=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_make_seeds \
  fuzz_ipdb fuzz_qqwry fuzz_dbf fuzz_address_text fuzz_txt_to_db fuzz_range_csv
rm -rf build-fuzz/seeds build-fuzz/corpus && build-fuzz/fuzz/fuzz_make_seeds build-fuzz/seeds
for target in ipdb qqwry dbf address_text txt_to_db range_csv; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  seeds=("build-fuzz/seeds/$target")
  [ -d "fuzz/regressions/$target" ] && seeds+=("fuzz/regressions/$target")
  echo "fuzzing $target for ${seconds}s"
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix="build-fuzz/findings/$target/" -print_final_stats=1 \
    "build-fuzz/corpus/$target" "${seeds[@]}" 2>&1 | tail -n 12
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz_$target found a problem"; exit 1; }
done
echo "fuzzing found nothing"
