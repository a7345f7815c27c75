#!/usr/bin/env bash
# dbconvert --mmdb on the main job's databases as whole processes: RUNS runs
# in a temporary folder holding copies of FOLDER's QQWry.db, QQWry.dat and
# Sixlode.db (those it has), each under /usr/bin/time -v; prints the wall
# time and peak memory of each run and their medians, then the file's size and
# what dbconvert said of it, as Markdown for docs/benchmarks.md.
#
# Usage: bench/mmdb_export.sh [FOLDER] [DBCONVERT] [RUNS]
#   defaults: out (the main job's), build/converter/dbconvert, 5
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath "${1:-out}")
dbconvert=$(realpath "${2:-build/converter/dbconvert}")
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in QQWry.db QQWry.dat Sixlode.db MyIP.dbf; do
  [ -f "$folder/$name" ] && cp "$folder/$name" "$work/"
done
cd "$work"
walls=() peaks=()
echo "| run | wall (s) | peak memory (MiB) |"
echo "|---|---|---|"
for run in $(seq "$runs"); do
  /usr/bin/time -v "$dbconvert" --mmdb >export.txt 2>time.txt
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt | awk -F: '{ print $(NF-1) * 60 + $NF }')
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt | awk '{ printf "%.0f", $1 / 1024 }')
  walls+=("$wall") peaks+=("$peak")
  echo "| $run | $wall | $peak |"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo
echo "median: $(median "${walls[@]}") s, $(median "${peaks[@]}") MiB;" \
  "Tarnwell.mmdb $(stat -c %s Tarnwell.mmdb) bytes"
echo
tail -n 1 export.txt
