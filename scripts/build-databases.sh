#!/usr/bin/env bash
# Builds the databases the programs answer from into the folder given as the
# second argument, with the dbconvert given as the first, from the lists and
# the QQWry.dat of data/ (or of the folder given as the third argument, laid
# out like data/): the refreshed QQWry.db, Sixlode.db, and Tarnwell.mmdb, the
# two as one MaxMind DB file. The main job and the updater both build through
# this script, so an updated edition is made as the shipped one is.
set -euo pipefail
scripts="$(dirname "$(realpath "$0")")"
dbconvert="$(realpath "$1")"
folder="$2"
data="${3:-$scripts/../data}"
mkdir -p "$folder"
bash "$scripts/build-refreshed-qqwry.sh" "$dbconvert" "$folder/QQWry.db" "$data"
bash "$scripts/build-sixlode.sh" "$dbconvert" "$folder/Sixlode.db" "$data"
(cd "$folder" && "$dbconvert" --mmdb -o Tarnwell.mmdb)
