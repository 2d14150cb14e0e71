#!/usr/bin/env bash
# What an operator meets with the real programs: glimber --cat before and after a run, with and
# without colour; --check beside a stream of --add (never a count that disagrees), as root for a
# board owned by another user, with a message taller than a caller's screen; the messages that
# lead on (a missing GLIMBER.CFG, conv45 off a terminal, --import of a directory, many lines
# beginning with @@); and --add on a terminal in tmux, which says how to end the message.
# Usage: check_e2e.sh PATH/TO/glimber PATH/TO/conv45 PATH/TO/examples
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMBER "$1" glimber
program_at CONV45 "$2" conv45
EXAMPLES=$(realpath -- "$3")
tmux_work_dir
chmod 755 "$WORK"
INST=$WORK/bbs
mkdir "$INST"
cp "$EXAMPLES"/* "$INST/"
FAILED=0
problem() {
  echo "FAIL: $*" >&2
  FAILED=1
}
g() { GLM=$INST "$GLIMBER" "$@"; }

# --cat before any run: one line, status 1, nothing on standard output.
out=$(g --cat 2> "$WORK/err")
status=$?
[[ $status == 1 && -z $out && $(wc -l < "$WORK/err") == 1 ]] || problem "--cat before a run: $status $out $(cat "$WORK/err")"
grep -q "there is no bulletin yet" "$WORK/err" || problem "--cat before a run says: $(cat "$WORK/err")"

# A message with a colour of its own and a title sequence, then a run.
printf 'Red \033[31mtext\033[0m and a \033]0;title\007 sequence\n' > "$WORK/msg"
added=$(g --add "$WORK/msg") || problem "--add of the message"
number=$(sed -n 's/^added message 0*\([0-9]*\);.*/\1/p' <<< "$added")
g --message="$number" > /dev/null || problem "the run of message $number"
iconv -f CP437 -t UTF-8 "$INST/GLIMMON.BBS" | tr -d '\r' > "$WORK/mono"
g --cat --color=never > "$WORK/cat" || problem "--cat --color=never"
cmp -s "$WORK/mono" "$WORK/cat" || problem "--cat --color=never is not the mono file: $(diff "$WORK/mono" "$WORK/cat" | head)"
g --cat --color=always > "$WORK/colour" || problem "--cat --color=always"
grep -q $'\033\\[31mtext' "$WORK/colour" || problem "--cat --color=always lost the message's colour"
grep -q $'\033\\[0;36;40m' "$WORK/colour" || problem "--cat --color=always lost the frame's colours"
grep -q $'\xe2\x86\x90]0;title\xe2\x80\xa2' "$WORK/colour" || problem "the title sequence does not show as glyphs"
LC_ALL=C grep -q $'[\007\r]' "$WORK/colour" && problem "--cat --color=always sends BEL or CR"
[[ $(g --cat --color=always | head -c 2000 | wc -l) -gt 5 ]] || problem "--cat: too few lines"

# --check beside a stream of --add never sees the new database beside the old count.
( for i in $(seq 1 40); do echo "message $i" | g --add > /dev/null 2>&1; done ) &
adder=$!
checks=0
while kill -0 "$adder" 2> /dev/null; do
  g --check > "$WORK/check" 2>&1
  checks=$((checks + 1))
  if grep -q "GLIMBER.CFG counts" "$WORK/check"; then
    problem "--check during --add: $(cat "$WORK/check")"
    break
  fi
done
wait "$adder"
((checks > 5)) || echo "note: only $checks checks ran beside the adds"

# A message taller than a caller's screen is warned of, with the count last.
seq 1 30 > "$WORK/tall"
added=$(g --add "$WORK/tall") || problem "--add of a tall message"
number=$(sed -n 's/^added message 0*\([0-9]*\);.*/\1/p' <<< "$added")
g --check > "$WORK/check"
status=$?
[[ $status == 0 ]] || problem "--check with a warning only: status $status"
grep -q "^warning: message $number: its bulletin is 38 rows tall, taller than the 24 rows" "$WORK/check" ||
  problem "no warning of the tall message: $(cat "$WORK/check")"
[[ $(tail -n 2 "$WORK/check") == $'ready for tonight\'s run\n1 warning, 0 problems' ]] ||
  problem "the last lines of --check: $(tail -n 2 "$WORK/check")"

# As root, the check answers for the board's owner, whose destination is root's.
if [[ $(id -u) == 0 ]]; then
  mkdir "$WORK/gen"
  sed -i $'3s|.*|'"$WORK"$'/gen/\r|' "$INST/GLIMBER.CFG"
  chown -R nobody "$INST"
  g --check > "$WORK/check"
  status=$?
  [[ $status == 1 ]] || problem "--check for nobody: status $status"
  grep -qx "the destination $WORK/gen is not writable" "$WORK/check" || problem "--check for nobody: $(cat "$WORK/check")"
  grep -qx "note: checked for nobody, the owner of $INST" "$WORK/check" || problem "--check does not say whom: $(cat "$WORK/check")"
  [[ $(tail -n 1 "$WORK/check") == "1 warning, 1 problem" ]] || problem "the count of --check: $(tail -n 1 "$WORK/check")"
  g --check --user=root > "$WORK/check" || problem "--check --user=root: $(cat "$WORK/check")"
  err=$(setpriv --reuid=nobody --regid=nogroup --clear-groups env GLM="$INST" "$GLIMBER" 2>&1 > /dev/null)
  [[ $err == "glimber: the destination $WORK/gen is not writable" ]] || problem "the run as nobody: $err"
  chown -R root "$INST"
else
  echo "note: not root, so --check for another user is not tried"
fi

# Without GLIMBER.CFG: the directory and glimber --init, for a run, --check, --show, --message.
mkdir "$WORK/empty"
for args in "" --check --show --message=1; do
  said=$(GLM=$WORK/empty "$GLIMBER" $args 2>&1)
  [[ $said == *"$WORK/empty holds no GLIMBER.CFG"*"glimber --init"* ]] || problem "${args:-a run} without GLIMBER.CFG: $said"
done

# conv45 off a terminal: the failure on standard error too.
err=$(GLM=$WORK/empty "$CONV45" 2>&1 > /dev/null < /dev/null)
[[ $err == "conv45: cannot find $WORK/empty/GLIMBER.CFG: check GLM" ]] || problem "conv45 on standard error: $err"

# --import of a directory, and many lines beginning with @@, capped.
err=$(g --import "$WORK/empty" 2>&1)
[[ $err == "glimber: $WORK/empty is a directory: name the files in it" ]] || problem "--import of a directory: $err"
for i in $(seq 1 60); do printf 'fine\n@@%d\n%%\n' "$i"; done > "$WORK/split"
err=$(g --import "$WORK/split" 2>&1)
[[ $(wc -l <<< "$err") == 51 && $err == *"10 more lines that begin with \"@@\" refused" ]] || problem "@@ lines not capped: $(tail -n 2 <<< "$err")"

# --add on a terminal says how to end the message before it waits.
tmux_start 80 25 "GLM=$INST $GLIMBER --add; echo EXIT=\$?; exec sleep 600"
tmux_wait_for "Type the message; end it with Ctrl-D" 10 > /dev/null || fail "--add on a terminal says nothing"
tmux_send -l "typed on a terminal"
tmux_send Enter C-d
tmux_wait_for "EXIT=0" 10 > /dev/null || fail "--add on a terminal did not end"
tmux_capture | grep -q "^added message " || fail "--add on a terminal did not add"

((FAILED == 0)) && echo PASS
exit $FAILED
