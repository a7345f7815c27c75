# Sourced by the scripts that build databases from the range lists in data/
# (or in a folder laid out like it, as the updater stages a new edition's):
# unpack_range_lists FOLDER DATA decompresses every list DATA/range-lists.txt
# names into FOLDER and sets `edition` to what the databases show as their edition:
# "2.3.2026061719" when every list shares its version, else each package with
# its own, and `list_date` to that version's date ("2026-06-17") when shared.
unpack_range_lists() {
  local folder=$1 data=$2 package version file
  local editions=() versions=()
  while read -r package version _ file; do
    xz -dc "$data/$file.xz" >"$folder/$file"
    editions+=("${package#*/} $version")
    versions+=("$version")
  done < <(grep -v '^#' "$data/range-lists.txt")
  if [ "$(printf '%s\n' "${versions[@]}" | sort -u | wc -l)" -eq 1 ]; then
    edition="${versions[0]}"
    local stamp=${edition##*.}
    list_date="${stamp:0:4}-${stamp:4:2}-${stamp:6:2}"
  else
    edition="$(printf '%s\n' "${editions[@]}" | awk '!seen[$0]++' | paste -sd, | sed 's/,/, /g')"
    list_date="$edition"
  fi
}
