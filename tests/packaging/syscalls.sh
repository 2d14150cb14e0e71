#!/usr/bin/env bash
# Every system call that glimber makes in a run that writes the bulletins and in a run that
# fails is allowed by the unit's SystemCallFilter=, as `systemd-analyze syscall-filter` expands
# it: the unit denies none of them (a denied call would fail with EPERM).
# Usage: syscalls.sh GLIMBER UNIT EXAMPLES_DIR
set -u
glimber=$1 unit=$2 examples=$3
for tool in strace:strace systemd-analyze:systemd; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIPPED: ${tool%%:*} is not installed (apt-get install ${tool#*:}; packaging/check_deb.sh installs it)"
    exit 77
  fi
done
failed=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The names a filter expression allows, its @groups expanded.
expand() {
  systemd-analyze syscall-filter "$1" 2>/dev/null | sed -n 's/^    \([-@a-z0-9_]*\)$/\1/p' |
    while read -r name; do
      if [[ $name == @* ]]; then expand "$name" </dev/null; else echo "$name"; fi
    done
}
allowed=$scratch/allowed
: >"$allowed"
while read -r filter; do
  if [[ $filter == "~"* ]]; then
    for group in ${filter#"~"}; do expand "$group"; done | sort -u >"$scratch/denied"
    comm -23 "$allowed" "$scratch/denied" >"$scratch/left" && mv "$scratch/left" "$allowed"
  else
    for group in $filter; do expand "$group"; done | sort -u - "$allowed" -o "$allowed"
  fi
done < <(sed -n 's/^SystemCallFilter=//p' "$unit")
[ -s "$allowed" ] || { echo "FAIL: the unit allows no system call"; exit 1; }

mkdir "$scratch/board"
cp "$examples"/GLIMBER.* "$scratch/board/"
# A run that writes the bulletins, then one that fails on a database that is gone.
traced() {
  strace -f -qq -o "$scratch/trace.$1" -- env -i GLM="$scratch/board" "$glimber" >/dev/null 2>&1
}
if ! traced ok; then
  if ! strace -f -qq -o /dev/null true 2>/dev/null; then
    echo "SKIPPED: strace cannot trace here (ptrace refused)"
    exit 77
  fi
  echo "FAIL: the traced run failed"
  failed=1
fi
rm "$scratch/board/GLIMBER.DAT"
traced failing && { echo "FAIL: the run without its database did not fail"; failed=1; }

for run in ok failing; do
  # Calls of glimber itself, after env's execve.
  sed -n '/execve(".*glimber"/,$p' "$scratch/trace.$run" |
    sed -nE 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/p' | sort -u >"$scratch/made.$run"
  [ -s "$scratch/made.$run" ] || { echo "FAIL: no call traced in the $run run"; failed=1; }
  denied=$(comm -23 "$scratch/made.$run" "$allowed" | tr '\n' ' ')
  [ -z "$denied" ] || { echo "FAIL: the $run run makes calls the unit denies: $denied"; failed=1; }
done
[ $failed -eq 0 ] && echo "PASS: $(cat "$scratch"/made.* | sort -u | wc -l) calls, all in the filter"
exit $failed
