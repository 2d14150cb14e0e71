#!/usr/bin/env bash
# End-to-end tests of command 9 and the installation lock with the real programs in tmux:
#   lf    - command 9 on a database written on Linux (LF line ends) keeps every body line; only
#           the line ends become CR LF
#   run   - while glimcfg waits at command 9's question, a glimber run goes through at once; the
#           count then takes the database as the run left it
#   wait  - while another program holds the installation, the save and command 9 say that they
#           wait; Esc gives the wait up and the editor goes on with the changes pending
# Usage: database_e2e.sh PATH/TO/glimcfg PATH/TO/glimber PATH/TO/pane_cells SCENARIO
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMCFG "$1" editor
program_at GLIMBER "$2" generator
PANE_CELLS=$(realpath -- "$3")
SCENARIO=$4

tmux_work_dir
INSTALL=$WORK/glimber
mkdir "$INSTALL"
# The sample installation with its bulletins in the installation directory itself.
printf '%s\r\n' GLIMCLR.BBS GLIMMON.BBS '' GLIMBER.DAT "Today's GLIMBER:" 1136373740 \
  ' 1 ' ' 1 ' ' 0 ' ' 3 ' ' 1 ' > "$INSTALL/GLIMBER.CFG"

start_editor() {
  tmux_start_recorded 80 25 "$WORK" "cd $WORK && GLM=$INSTALL $GLIMCFG"
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
}

# Esc at the prompt ends the editor without saving.
quit_editor() {
  tmux_send Escape
  tmux_wait_for "EXIT=0" 10 || fail "the editor did not end with status 0"
  expect_terminal_restored "$WORK"
}

case $SCENARIO in
lf)
  # Body lines with bytes an editor on Linux keeps: a tab, an ESC colour code, CP437 art.
  printf '%s\n' 'ahead of the first' '@@' 'first line' $'\ttabbed \x1b[1;31mred\x1b[0m' '@@x' \
    '' $'\xdb\xb2\xb1 art' '@@017 Title' 'last, after an empty line above?' '' > "$INSTALL/GLIMBER.DAT"
  printf '%s\r\n' 'ahead of the first' '@@001' 'first line' $'\ttabbed \x1b[1;31mred\x1b[0m' \
    '@@002' '' $'\xdb\xb2\xb1 art' '@@003' 'last, after an empty line above?' '' > "$WORK/expected.dat"
  start_editor
  tmux_send 9
  tmux_wait_for "Random Sort (y/N)?" || fail "no question"
  tmux_send n
  tmux_wait_for "PROPOSED CONFIGURATION" || fail "the count did not reach the main screen"
  expect_cells 15 37 3 " 3  fg=11 bg=0 blink=0"
  cmp -s "$WORK/expected.dat" "$INSTALL/GLIMBER.DAT" ||
    fail "the database differs: $(od -c "$INSTALL/GLIMBER.DAT" | head -20)"
  [[ ! -e $INSTALL/TEMP.DAT ]] || fail "the work file was left behind"
  quit_editor
  ;;

run)
  cp "$HERE/../../examples/GLIMBER.DAT" "$INSTALL/GLIMBER.DAT"
  start_editor
  tmux_send 9
  tmux_wait_for "Random Sort (y/N)?" || fail "no question"
  # The nightly run comes while the question waits: it must not wait for the editor.
  started=$(date +%s%N)
  report=$(GLM=$INSTALL timeout 20 "$GLIMBER" 2>&1) || fail "the run failed while glimcfg asked: $report"
  took=$((($(date +%s%N) - started) / 1000000))
  ((took < 5000)) || fail "the run waited $took ms for the editor"
  [[ $report == "GLIMBER #001 written to "*"; next #002" ]] || fail "unexpected report: $report"
  [[ -s $INSTALL/GLIMCLR.BBS && -s $INSTALL/GLIMMON.BBS ]] || fail "no bulletins written"
  [[ $(sed -n 11p "$INSTALL/GLIMBER.CFG" | tr -d ' \r') == 2 ]] || fail "nextMessage did not advance"
  tmux_capture | grep -qF "Random Sort (y/N)?" || fail "the question is gone"
  # A message added meanwhile is counted.
  printf '@@999\r\nadded while the question waited\r\n' >> "$INSTALL/GLIMBER.DAT"
  tmux_send n
  tmux_wait_for "PROPOSED CONFIGURATION" || fail "the count did not reach the main screen"
  expect_cells 15 37 3 " 9  fg=11 bg=0 blink=0"
  grep -qF $'@@009\r\nadded while the question waited\r\n' "$INSTALL/GLIMBER.DAT" ||
    fail "the message added during the question was not counted"
  quit_editor
  ;;

wait)
  cp "$HERE/../../examples/GLIMBER.DAT" "$INSTALL/GLIMBER.DAT"
  cp "$INSTALL/GLIMBER.CFG" "$WORK/before.cfg"
  cp "$INSTALL/GLIMBER.DAT" "$WORK/before.dat"
  start_editor
  # Another program holds the installation for a while: one process, which the lock goes with.
  (
    exec 9<"$INSTALL"
    flock 9
    exec sleep 60
  ) &
  holder=$!
  trap 'kill $holder 2>/dev/null; _tmux_on_exit' EXIT
  for _ in $(seq 100); do flock -n "$INSTALL" true || break; sleep 0.05; done
  flock -n "$INSTALL" true && fail "the other program did not take the installation"

  # Command 9 waits before its question; a key typed meanwhile does nothing, Esc gives up.
  tmux_send 9
  tmux_wait_for "Waiting for files: Esc gives up" || fail "command 9 did not say that it waits"
  expect_cells 21 25 31 "Waiting for files: Esc gives up fg=7 bg=0 blink=0"
  tmux_send y
  sleep 0.3
  tmux_send Escape
  tmux_wait_gone "Waiting for files" || fail "Esc did not end the wait"
  tmux_wait_for "Configuration Command:" || fail "not back at the prompt"
  tmux_capture | grep -qF "PRESENT CONFIGURATION" || fail "command 9 changed something"

  # A change, then the save: "Yes", then the wait; Esc leaves the change pending.
  tmux_send 8
  tmux_wait_for "(Y/n)?" || fail "no retrieval question"
  tmux_send Enter
  tmux_wait_for "PROPOSED CONFIGURATION" || fail "the change did not reach the main screen"
  tmux_send X
  tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question"
  tmux_send Enter
  tmux_wait_for "Waiting for files: Esc gives up" || fail "the save did not say that it waits"
  tmux_send Escape
  tmux_wait_gone "Waiting for files" || fail "Esc did not end the wait"
  tmux_wait_for "Configuration Command:" || fail "not back at the prompt"
  tmux_capture | grep -qF "PROPOSED CONFIGURATION" || fail "the change was lost"
  cmp -s "$WORK/before.cfg" "$INSTALL/GLIMBER.CFG" || fail "GLIMBER.CFG was written"
  cmp -s "$WORK/before.dat" "$INSTALL/GLIMBER.DAT" || fail "the database was changed"

  # The other program ends during a wait: the save goes through.
  tmux_send X
  tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question"
  tmux_send Enter
  tmux_wait_for "Waiting for files: Esc gives up" || fail "the save did not say that it waits"
  kill "$holder"
  wait "$holder" 2>/dev/null
  tmux_wait_for "GLIMBER is now custom configured for your BBS!" 10 || fail "the save did not go on"
  tmux_wait_for "EXIT=0" 15 || fail "the editor did not end with status 0"
  [[ $(sed -n 9p "$INSTALL/GLIMBER.CFG" | tr -d ' \r') == 1 ]] || fail "the change was not saved"
  expect_terminal_restored "$WORK"
  ;;

*)
  echo "FAIL: unknown scenario $SCENARIO" >&2
  exit 1
  ;;
esac
echo "PASS"
