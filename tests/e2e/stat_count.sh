#!/usr/bin/env bash
# The nightly run looks at each file of the installation once: the second of two runs on the
# sample installation three directories deep (/tmp/X/a/b) makes at most LIMIT calls of the stat family,
# readlink and access in all, the dynamic loader's included. Skipped where strace is missing.
set -u
glimber=$1
examples=$2
limit=${3:-40}
if ! command -v strace >/dev/null 2>&1; then
  echo "strace is not installed: skipped"
  exit 77
fi
top=$(mktemp -d /tmp/glimber-stats.XXXXXX)  # three directories deep, as the count is meant
trap 'rm -rf "$top"' EXIT
mkdir -p "$top/a/b"
cp "$examples"/* "$top/a/b/"
export GLM="$top/a/b"
"$glimber" >/dev/null || { echo "the first run failed"; exit 1; }
calls=stat,lstat,fstat,newfstatat,statx,readlink,readlinkat,access,faccessat,faccessat2
if ! strace -f -c -e trace="$calls" -o "$top/counts" "$glimber" >/dev/null 2>&1; then
  # strace that may not trace here (no ptrace in a container) is no failure of the program.
  if [ ! -s "$top/counts" ]; then
    echo "strace cannot trace here: skipped"
    exit 77
  fi
  echo "the second run failed"
  exit 1
fi
grep -E ' (stat|lstat|fstat|newfstatat|statx|readlink|readlinkat|access|faccessat|faccessat2)$' \
  "$top/counts"
total=$(awk '$NF ~ /^(stat|lstat|fstat|newfstatat|statx|readlink|readlinkat|access|faccessat|faccessat2)$/ {
  n += $4 } END { print n + 0 }' "$top/counts")
echo "stat-family calls of one run: $total (at most $limit)"
[ "$total" -le "$limit" ]
