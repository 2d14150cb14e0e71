#!/usr/bin/env bash
# Real files into the database with the real glimber, from a shell: --import - from a pipe, a
# file of <(...), a FIFO; --sample with --seed; --skip-refused; overstrike; --encoding=latin1
# and cp1252; the guess of a DOS box and of Latin-1 text; a kill during an import that replaces
# the database, whose stage the next locked program settles while a live one stays.
# Usage: import_e2e.sh PATH/TO/glimber
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
program_at GLIMBER "$1" glimber
tmux_work_dir
INST=$WORK/bbs
mkdir "$INST"
export GLM=$INST
FAILED=0
problem() {
  echo "FAIL: $*" >&2
  FAILED=1
}
reset() {
  rm -f "$INST"/* "$INST"/.??* 2> /dev/null
  "$GLIMBER" --init > /dev/null || problem "--init"
}
# check NAME STATUS OUT-TEXT ERR-TEXT: the last command's status and texts (empty: nothing).
check() {
  local name=$1 status=$2 out=$3 err=$4
  ((GOT == status)) || problem "$name: status $GOT, want $status; $(cat "$WORK/err")"
  [[ -z $out ]] || grep -qF -- "$out" "$WORK/out" || problem "$name: no '$out' in $(cat "$WORK/out")"
  if [[ -n $err ]]; then
    grep -qF -- "$err" "$WORK/err" || problem "$name: no '$err' in $(cat "$WORK/err")"
  elif [[ -s $WORK/err ]]; then
    problem "$name: stderr: $(cat "$WORK/err")"
  fi
}
# glimber ARGS..., its output in $WORK/out and $WORK/err, its status in GOT.
glim() {
  "$GLIMBER" "$@" > "$WORK/out" 2> "$WORK/err"
  GOT=$?
}
database() { cat "$INST/GLIMBER.DAT"; }
want_database() {
  printf '%s' "$1" > "$WORK/want"
  cmp -s "$WORK/want" "$INST/GLIMBER.DAT" || problem "$2: the database: $(od -c "$INST/GLIMBER.DAT" | head)"
}

reset
glim --import --replace - < <(printf 'one\n%%\ntwo\n')
check "--import - from a pipe" 0 "with 2 (glimber --undo puts them back)" ""
want_database $'@@001\r\none\r\n@@002\r\ntwo\r\n' "from a pipe"
glim --import <(printf 'three\n')
check "--import <(...)" 0 "added message 003" ""
mkfifo "$WORK/fifo"
(printf 'four\n%%\n' > "$WORK/fifo") &
glim --import "$WORK/fifo"
wait
check "--import of a FIFO" 0 "added message 004" ""
want_database $'@@001\r\none\r\n@@002\r\ntwo\r\n@@003\r\nthree\r\n@@004\r\nfour\r\n' "a FIFO"

for ((i = 0; i < 1200; i++)); do printf 'fortune %d\n%%\n' "$i"; done > "$WORK/many"
glim --import --replace "$WORK/many"
check "more than 999" 1 "" "holds 1200 messages, more than 999: nothing was written; --sample=999"
glim --import --replace "$WORK/many" --sample=999 --seed=5
check "--sample=999" 0 "with 999 (glimber --undo" ""
cp "$INST/GLIMBER.DAT" "$WORK/seed5"
glim --import --replace "$WORK/many" --sample=999 --seed=5
cmp -s "$WORK/seed5" "$INST/GLIMBER.DAT" || problem "--seed=5 twice: two choices"
glim --import --replace "$WORK/many" --sample=999 --seed=6
cmp -s "$WORK/seed5" "$INST/GLIMBER.DAT" && problem "--seed=6 made the choice of --seed=5"
glim --import --replace "$WORK/many" --sample=3 --seed=42
want_database $'@@001\r\nfortune 129\r\n@@002\r\nfortune 839\r\n@@003\r\nfortune 891\r\n' "--sample=3 --seed=42"

printf 'fine\n%%\nParty \xf0\x9f\x8e\x89\n%%\nalso fine\n' > "$WORK/mixed"
glim --import --replace "$WORK/mixed" --skip-refused
check "--skip-refused" 0 "imported 2 messages, left out 1" "mixed:3:7: \"🎉\" (U+1F389) has no CP437 form"
want_database $'@@001\r\nfine\r\n@@002\r\nalso fine\r\n' "--skip-refused"

printf '_\bH_\bi\n%%\nThe *__\b\bUN* way\n' > "$WORK/struck"
glim --import --replace "$WORK/struck"
check "overstrike" 0 "with 2 (glimber --undo" "mended 4 overstruck characters"
want_database $'@@001\r\nHi\r\n@@002\r\nThe *UN* way\r\n' "overstrike"

printf 'Caf\xe9 cr\xe8me\n' > "$WORK/latin1"
glim --import --replace "$WORK/latin1"
check "Latin-1 without --encoding" 1 "" "give --encoding=latin1 if it is, or --encoding=cp437"
glim --import --replace "$WORK/latin1" --encoding=latin1
check "--encoding=latin1" 0 "with 1 (glimber --undo" ""
want_database $'@@001\r\nCaf\x82 cr\x8ame\r\n' "--encoding=latin1"
printf '\x93quoted\x94 \x96 caf\xe9\n' > "$WORK/cp1252"
glim --import --replace "$WORK/cp1252" --encoding=cp1252
check "--encoding=cp1252" 0 "with 1 (glimber --undo" ""
want_database $'@@001\r\n"quoted" - caf\x82\r\n' "--encoding=cp1252"
printf '\xc9\xcd\xcd\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xcd\xcd\xbc\r\n' > "$WORK/box"
glim --import --replace "$WORK/box"
check "a DOS box" 0 "with 1 (glimber --undo" ""
want_database $'@@001\r\n\xc9\xcd\xcd\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xcd\xcd\xbc\r\n' "a DOS box"

# A kill while the text is read: the stage the import left beside the database goes at the
# next program that takes the lock; a live import's stage stays, and that import finishes.
reset
stages() { compgen -G "$INST/.GLIMBER.DAT.*.stage" | wc -l; }
wait_stages() {
  local i
  for ((i = 0; i < 100; i++)); do
    (($(stages) == $1)) && return 0
    sleep 0.1
  done
  return 1
}
mkfifo "$WORK/dead" "$WORK/live"
"$GLIMBER" --import --replace "$WORK/dead" > /dev/null 2>&1 &
KILLED=$!
exec 4> "$WORK/dead"
printf 'slow\n' >&4
wait_stages 1 || problem "no stage while an import reads"
"$GLIMBER" --import --replace "$WORK/live" > "$WORK/live.out" 2>&1 &
LIVE=$!
exec 5> "$WORK/live"
wait_stages 2 || problem "no second stage"
kill -KILL "$KILLED"
wait "$KILLED" 2> /dev/null
exec 4>&-
glim --remove=1
check "a locked program with a live and a dead stage" 1 "" "is the only one"
(($(stages) == 1)) || problem "the dead stage stayed, or the live one went: $(ls -a "$INST")"
printf 'live\n' >&5
exec 5>&-
wait "$LIVE" || problem "the live import: $(cat "$WORK/live.out")"
want_database $'@@001\r\nlive\r\n' "the live import"
(($(stages) == 0)) || problem "a stage left: $(ls -a "$INST")"

# A dry run stages nothing: once it has opened its FIFO (the writer's open returns then), which
# comes after the stage would have been made, there is none.
mkfifo "$WORK/dry"
"$GLIMBER" --import --replace --dry-run "$WORK/dry" > "$WORK/dry.out" 2>&1 &
DRY=$!
exec 6> "$WORK/dry"
(($(stages) == 0)) || problem "a dry run staged: $(ls -a "$INST")"
printf 'dry\n' >&6
exec 6>&-
wait "$DRY" || problem "the dry run: $(cat "$WORK/dry.out")"
grep -qF "would replace" "$WORK/dry.out" || problem "the dry run: $(cat "$WORK/dry.out")"
want_database $'@@001\r\nlive\r\n' "after the dry run"

((FAILED == 0)) && echo PASS
exit $FAILED
