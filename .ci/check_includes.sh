#!/usr/bin/env bash
# The floors of the house, read from the #include "..." lines: an include points down to a lower
# floor, never up, and never sideways into a peer (no program includes another program's folder).
# Besides, the environment is read in one file only.
# tests/, fuzz/ and bench/ stand above everything and may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
  [base]=0
  [console]=1 [files]=1
  [config]=2
  [messages]=3
  [screens]=4 [bulletin]=4
  [store]=5
  [editor]=6 [converter]=6 [generator]=6
  [tests]=7 [fuzz]=7 [bench]=7
)

status=0
for folder in base console files config messages screens bulletin store editor converter generator; do
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"${rest#*:}")
    case $target in
      */*) to=${target%%/*} ;;
      *) continue ;;  # a header beside the file, in its own folder
    esac
    [ "$to" = "$folder" ] && continue
    if [ -z "${floor[$to]+set}" ]; then
      echo "$file:$line: includes \"$target\" from a folder outside the floors"
      status=1
    elif [ "${floor[$to]}" -ge "${floor[$folder]}" ]; then
      if [ "${floor[$to]}" -eq "${floor[$folder]}" ]; then
        echo "$file:$line: $folder/ includes its peer $to/ (\"$target\")"
      else
        echo "$file:$line: $folder/ includes the higher floor $to/ (\"$target\")"
      fi
      status=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" || true)
done
# The environment is read in one place, which each main() calls; everything else gets values.
while IFS= read -r hit; do
  echo "$hit: reads the environment outside base/environment.cpp"
  status=1
done < <(grep -rnE '\b(getenv|secure_getenv|environ)\b' --include='*.h' --include='*.cpp' \
  base console files config messages screens bulletin store editor converter generator |
  grep -v '^base/environment.cpp:' || true)
if [ $status -eq 0 ]; then
  echo "includes: every arrow points down; the environment is read in one place"
fi
exit $status
