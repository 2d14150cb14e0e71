#!/usr/bin/env bash
# Undo, dry runs, --edit and the exit statuses with the real glimber, as an operator meets them:
# --import --replace, a nightly run and --undo (the database byte for byte, the pair from before
# the import), --undo of the undo; --dry-run beside the real change (same status and standard
# error, "would ...", nothing changed, TMPDIR left empty); --edit with an EDITOR script, with one
# that writes an emoji (no terminal: exit 1, the text kept in the file named), and one that
# changes nothing; a change whose standard output is full (exit 3) and --list into a full one;
# command 9 of the real glimcfg in tmux, saved, then --undo.
# Usage: undo_e2e.sh PATH/TO/glimber PATH/TO/glimcfg
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
GLIMBER=$(realpath -- "$1")
GLIMCFG=$(realpath -- "$2")
tmux_work_dir
INST=$WORK/bbs
SCRATCH=$WORK/tmp
mkdir "$INST" "$SCRATCH"
FAILED=0
problem() {
  echo "FAIL: $*" >&2
  FAILED=1
}
g() { (cd "$WORK" && GLM=$INST TMPDIR=$SCRATCH "$GLIMBER" "$@"); }
nth_line() { sed -n "$1p" "$INST/GLIMBER.CFG" | tr -d ' \r'; }

g --init > /dev/null || problem "--init"
for ((i = 1; i <= 5; i++)); do printf 'message %d\n%%\n' "$i"; done > "$WORK/five"
g --import "$WORK/five" > /dev/null || problem "--import"
g > /dev/null && g > /dev/null || problem "two runs"
cp "$INST/GLIMBER.DAT" "$WORK/before.dat"
[[ $(nth_line 10) == 6 && $(nth_line 11) == 3 ]] || problem "the pair before: $(nth_line 10) $(nth_line 11)"

# The import that replaced six messages with one, and a night between it and the undo.
printf 'the only one\n' > "$WORK/one"
out=$(g --import --replace "$WORK/one")
[[ $out == "replaced 6 messages with 1 (glimber --undo puts them back)" ]] || problem "replace said: $out"
g > /dev/null || problem "the night after the import"
# The old database is kept under one of the two backup names, the record beside it.
backups=("$INST"/UNDO[12].DAT)
[[ ${#backups[@]} == 1 && -f ${backups[0]} && -f $INST/GLIMBER.UND ]] ||
  problem "no undo kept: $(ls -A "$INST" | tr '\n' ' ')"
cmp -s "${backups[0]}" "$WORK/before.dat" || problem "the backup is not the old database"
cp "$INST/GLIMBER.DAT" "$WORK/replaced.dat"
out=$(g --undo)
[[ $out == "put back 6 messages in place of 1, the next #003 (glimber --undo again undoes this)" ]] ||
  problem "--undo said: $out"
cmp -s "$INST/GLIMBER.DAT" "$WORK/before.dat" || problem "--undo: the database is not the old one"
[[ $(nth_line 10) == 6 && $(nth_line 11) == 3 ]] || problem "--undo: the pair $(nth_line 10) $(nth_line 11)"
g --undo > /dev/null || problem "the undo of the undo failed"
cmp -s "$INST/GLIMBER.DAT" "$WORK/replaced.dat" || problem "the undo of the undo: not the import's database"
[[ $(nth_line 10) == 1 && $(nth_line 11) == 1 ]] || problem "the undo of the undo: the pair $(nth_line 10) $(nth_line 11)"
g --undo > /dev/null || problem "the third undo"
cmp -s "$INST/GLIMBER.DAT" "$WORK/before.dat" || problem "the third undo: not the old database"
names=$(cd "$INST" && ls -A | tr '\n' ' ')
[[ $names == "GLIMBER.CFG GLIMBER.DAT GLIMBER.UND GLIMCLR.BBS GLIMMON.BBS UNDO"[12]".DAT " ]] ||
  problem "the installation holds: $names"

# Hand-edited since: refused, nothing changed.
printf '@@007\r\nby hand\r\n' >> "$INST/GLIMBER.DAT"
err=$(g --undo 2>&1 > /dev/null)
[[ $? != 0 && $err == *"is no longer the one the last change wrote"* ]] || problem "--undo after a hand edit: $err"
cp "$WORK/before.dat" "$INST/GLIMBER.DAT"

# Dry runs beside the real ones: the same status and standard error; nothing changed.
dry_and_real() {
  local name=$1
  shift
  rm -rf "$WORK/snap" && cp -a "$INST" "$WORK/snap"
  local dry_status=0 real_status=0
  g --dry-run "$@" > "$WORK/dry.out" 2> "$WORK/dry.err" < /dev/null || dry_status=$?
  diff -r "$WORK/snap" "$INST" > /dev/null || problem "$name --dry-run changed the installation"
  [[ -z $(ls -A "$SCRATCH") ]] || problem "$name --dry-run left $(ls -A "$SCRATCH") in TMPDIR"
  g "$@" > "$WORK/real.out" 2> "$WORK/real.err" < /dev/null || real_status=$?
  ((dry_status == real_status)) || problem "$name: --dry-run status $dry_status, real $real_status"
  cmp -s "$WORK/dry.err" "$WORK/real.err" ||
    problem "$name: standard error differs: $(cat "$WORK/dry.err") / $(cat "$WORK/real.err")"
  if ((real_status == 0)); then
    grep -q '^would ' "$WORK/dry.out" || problem "$name --dry-run said: $(cat "$WORK/dry.out")"
  fi
}
dry_and_real "--add" --add "$WORK/one"
dry_and_real "--remove 9" --remove 9
dry_and_real "--remove 1" --remove 1
dry_and_real "--import of an emoji" --import "$HERE/../../examples/GLIMBER.CFG"
printf 'Party \xf0\x9f\x8e\x89\n' > "$WORK/emoji"
dry_and_real "--add of an emoji" --add "$WORK/emoji"
dry_and_real "--import --replace" --import --replace "$WORK/five"
dry_and_real "--undo" --undo
dry_and_real "a run" 
dry_and_real "--message 2" --message 2

# --edit: a script that changes a line; nextMessage stays.
next=$(nth_line 11)
cat > "$WORK/sed-editor" << 'SCRIPT'
#!/bin/sh
sed -i 's/message 2/message two, edited/' "$1"
SCRIPT
chmod +x "$WORK/sed-editor"
out=$(EDITOR="$WORK/sed-editor" g --edit 2 < /dev/null)
[[ $out == "replaced message 002 with the edited text (glimber --undo puts it back)" ]] || problem "--edit said: $out"
g --export | grep -qx "message two, edited" || problem "--edit: the message is not changed"
[[ $(nth_line 11) == "$next" ]] || problem "--edit moved nextMessage"
[[ -z $(ls -A "$SCRATCH") ]] || problem "--edit left $(ls -A "$SCRATCH")"
# VISUAL comes before EDITOR, and a command of two words works.
out=$(VISUAL="sh $WORK/sed-editor" EDITOR=false g --edit 2 < /dev/null)
[[ $out == "no change" ]] || problem "--edit with no change said: $out"
# An emoji: refused with its place, no question without a terminal, the text kept.
cat > "$WORK/emoji-editor" << 'SCRIPT'
#!/bin/sh
printf 'Party \360\237\216\211\n' > "$1"
SCRIPT
chmod +x "$WORK/emoji-editor"
cp "$INST/GLIMBER.DAT" "$WORK/edited.dat"
status=0
EDITOR="$WORK/emoji-editor" g --edit 3 < /dev/null > "$WORK/out" 2> "$WORK/err" || status=$?
((status == 1)) || problem "--edit of an emoji: status $status"
grep -q ':1:7: "🎉" (U+1F389) has no CP437 form' "$WORK/err" || problem "--edit of an emoji said: $(cat "$WORK/err")"
grep -q "Edit again" "$WORK/err" && problem "--edit asked without a terminal"
kept=$(sed -n 's/.*the text is kept in //p' "$WORK/err")
[[ -n $kept && $kept == "$SCRATCH"/* && $(cat "$kept") == $'Party \xf0\x9f\x8e\x89' ]] ||
  problem "--edit: the text is not kept in TMPDIR: '$kept'"
[[ $(stat -c %a "$kept") == 600 && $(stat -c %a "${kept%/*}") == 700 ]] || problem "--edit: the file is not private"
cmp -s "$INST/GLIMBER.DAT" "$WORK/edited.dat" || problem "--edit of an emoji changed the database"
rm -rf "${SCRATCH:?}"/*
# On a terminal it asks, as crontab -e does: yes edits again, no keeps the text.
if command -v script > /dev/null; then
  printf 'y\nn\n' | (cd "$WORK" && GLM=$INST TMPDIR=$SCRATCH EDITOR="$WORK/emoji-editor" \
    script -qec "$GLIMBER --edit 3" "$WORK/typescript" > /dev/null)
  asked=$(grep -o "Edit again? (Y/n)" "$WORK/typescript" | wc -l)
  ((asked == 2)) || problem "--edit on a terminal asked $asked times: $(cat "$WORK/typescript")"
  grep -q "the text is kept in $SCRATCH/" "$WORK/typescript" || problem "--edit on a terminal kept no text"
  cmp -s "$INST/GLIMBER.DAT" "$WORK/edited.dat" || problem "--edit on a terminal changed the database"
  rm -rf "${SCRATCH:?}"/*
fi

# Standard output full: the change is made, exit 3, and standard error says so; --list says disk full.
status=0
g --add "$WORK/one" > /dev/full 2> "$WORK/err" || status=$?
((status == 3)) || problem "--add > /dev/full: status $status"
grep -qx "glimber: the change was made (added message 0[0-9]*; the database holds [0-9]* messages, the next is #0[0-9]*), but standard output could not be written: disk full (error 61)" "$WORK/err" ||
  problem "--add > /dev/full said: $(cat "$WORK/err")"
for ((i = 0; i < 900; i++)); do printf 'a line long enough to fill the buffer of stdio %d\n%%\n' "$i"; done > "$WORK/many"
g --import "$WORK/many" > /dev/null || problem "--import of many"
status=0
g --list > /dev/full 2> "$WORK/err" || status=$?
((status == 1)) || problem "--list > /dev/full: status $status"
grep -qx "glimber: cannot write standard output: disk full (error 61)" "$WORK/err" ||
  problem "--list > /dev/full said: $(cat "$WORK/err")"

# Command 9 of glimcfg renumbers the database and the save stores the count; --undo puts back the
# database as it was and the pair GLIMBER.CFG held before the count.
tmux_require
NINE=$WORK/nine
mkdir "$NINE"
# The bulletins beside it; messageCount 5 and nextMessage 2, which the count corrects.
printf '%s\r\n' BLT.ANS BLT.TXT '' GLIMBER.DAT "Today's GLIMBER:" 1136373740 ' 1 ' ' 1 ' ' 0 ' \
  ' 5 ' ' 2 ' > "$NINE/GLIMBER.CFG"
printf '@@\r\none\r\n@@x\r\ntwo\r\n@@\r\nthree\r\n' > "$NINE/GLIMBER.DAT"
cp "$NINE/GLIMBER.DAT" "$WORK/nine.dat"
pair_before="$(sed -n 10,11p "$NINE/GLIMBER.CFG" | tr -d ' \r' | tr '\n' ' ')"
tmux_start 80 25 "cd $NINE && GLM=$NINE $GLIMCFG; echo EXIT=\$?; exec sleep 600"
tmux_wait_for "PRESENT CONFIGURATION" 20 || fail "no main screen"
tmux_send 9
tmux_wait_for "Random Sort" || fail "no question of command 9"
tmux_send n
tmux_wait_for "PROPOSED CONFIGURATION" || fail "command 9 did not come back to the main screen"
tmux_send X
tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question"
tmux_send Enter
tmux_wait_for "EXIT=0" 15 || fail "glimcfg did not end with status 0"
tmux_stop
[[ $(cat "$NINE/GLIMBER.DAT") == $'@@001\r\none\r\n@@002\r\ntwo\r\n@@003\r\nthree\r' ]] ||
  problem "command 9 did not renumber: $(od -c "$NINE/GLIMBER.DAT" | head)"
[[ $(sed -n 10p "$NINE/GLIMBER.CFG" | tr -d ' \r') == 3 ]] || problem "the save did not store the count"
out=$(cd "$WORK" && GLM=$NINE "$GLIMBER" --undo)
[[ $out == "put back 5 messages in place of 3, the next #002 (glimber --undo again undoes this)" ]] || problem "--undo after command 9 said: $out"
cmp -s "$NINE/GLIMBER.DAT" "$WORK/nine.dat" || problem "--undo after command 9: not the database before it"
[[ "$(sed -n 10,11p "$NINE/GLIMBER.CFG" | tr -d ' \r' | tr '\n' ' ')" == "$pair_before" ]] ||
  problem "--undo after command 9: the pair is not the one before it"

((FAILED == 0)) && echo PASS
exit $FAILED
