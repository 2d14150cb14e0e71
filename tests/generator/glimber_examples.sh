#!/usr/bin/env bash
# The real glimber on a copy of the sample installation: --check passes, a run writes both
# bulletins and advances nextMessage, and ten runs started at once are serialised by the lock,
# so nextMessage moves on by exactly ten.
set -euo pipefail
glimber=$1
examples=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$examples"/* "$dir"/
export GLM=$dir

"$glimber" --check

# Colour on standard output: none into a pipe unless asked for; the bulletins keep theirs.
if "$glimber" --show | grep -q $'\x1b'; then echo "--show coloured a pipe"; exit 1; fi
"$glimber" --show --color=always | grep -q $'\x1b' || { echo "--color=always gave no colour"; exit 1; }
NO_COLOR=1 "$glimber" --show --color=always | grep -q $'\x1b' ||
  { echo "NO_COLOR overrode --color=always"; exit 1; }

# A failed write on standard output is a failure, with one line on standard error.
for args in --show --help --check --version; do
  status=0
  "$glimber" $args > /dev/full 2> "$dir/err" || status=$?
  [ "$status" = 1 ] || { echo "glimber $args > /dev/full: status $status"; exit 1; }
  grep -qx 'glimber: cannot write standard output: disk full (error 61)' "$dir/err" ||
    { echo "glimber $args > /dev/full said: $(cat "$dir/err")"; exit 1; }
done
rm "$dir/err"
line=$("$glimber")
[ "$line" = "GLIMBER #001 written to $dir/GLIMCLR.BBS and GLIMMON.BBS; next #002" ] || {
  echo "unexpected report: $line"; exit 1; }
[ -s "$dir/GLIMCLR.BBS" ] && [ -s "$dir/GLIMMON.BBS" ]
if grep -q $'\x1b' "$dir/GLIMMON.BBS"; then echo "ESC in the mono bulletin"; exit 1; fi

pids=()
for _ in $(seq 10); do "$glimber" >/dev/null & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid"; done
# 8 messages: from #002, ten runs write 2..8, 1, 2, 3; next is #004.
next=$(sed -n 11p "$dir/GLIMBER.CFG" | tr -d ' \r')
[ "$next" = 4 ] || { echo "nextMessage $next after ten runs at once, expected 4"; exit 1; }
if ls -A "$dir" | grep -q '\.new$'; then echo "a temporary file was left"; exit 1; fi
echo ok
