#!/usr/bin/env bash
# glimcfg never loses the operator's edits, in the real editor in tmux: a paste marked by the
# terminal runs no command, an arrow whose bytes come 50 ms apart is one key, a hang-up, a signal
# or Esc keeps the pending changes for the next start, which offers them, and command 3 takes a
# host path that glimber then writes to.
# Usage: unsaved_e2e.sh PATH/TO/glimcfg PATH/TO/glimber PATH/TO/pane_cells SCENARIO
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMCFG "$1" editor
program_at GLIMBER "$2" generator
program_at PANE_CELLS "$3" pane_cells
SCENARIO=$4

tmux_work_dir
INSTALL=$WORK/glimber
mkdir "$INSTALL"
write_glimber_cfg "$INSTALL/GLIMBER.CFG"
cp "$INSTALL/GLIMBER.CFG" "$WORK/original.cfg"

# The editor in the current server, its process id in $WORK/pid.N (N the first argument).
start_editor() {
  tmux_start_recorded 80 25 "$WORK" \
    "cd $WORK && GLM=$INSTALL sh -c 'echo \$\$ > $WORK/pid.${1:-0}; exec $GLIMCFG'"
}
editor_pid() { cat "$WORK/pid.${1:-0}"; }

# A new colour file name, pending.
change_colour_file() {
  tmux_send 1
  tmux_wait_for "Enter New Filename: GLIMBER.ANS" || fail "no file name question"
  tmux_send -l "$1"
  tmux_send Enter
  tmux_wait_for "PROPOSED CONFIGURATION" || fail "the change did not reach the main screen"
}

# X and y: saved and ended.
save_and_end() {
  tmux_send X
  tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question"
  tmux_send y
  tmux_wait_for "GLIMBER is now custom configured for your BBS!" || fail "no closing screen"
  tmux_wait_for "EXIT=0" 15 || fail "the editor did not end with status 0"
}

cfg_line() { sed -n "${1}p" "$INSTALL/GLIMBER.CFG" | tr -d '\r'; }
recovery_files() { (cd "$INSTALL" && ls -A | grep -E '^GLIMCFG-[0-9]+$' | tr '\n' ' '); }

# A fresh server and editor; the restore question for what a previous one kept.
restart_to_question() {
  tmux_new_server
  rm -f "$WORK/after" "$WORK/before"
  start_editor
  tmux_wait_for "Unsaved changes of " || fail "the kept changes were not offered"
  tmux_capture | grep -qE 'Unsaved changes of [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2} found\. Restore\? \(Y/N\)' ||
    fail "the question is not as it should be"
  expect_cells 5 29 22 "PROPOSED CONFIGURATION fg=14 bg=0 blink=0"
}

case $SCENARIO in
paste)
  # With a change pending, a paste at the prompt: its x and n would be X and its No.
  start_editor
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
  change_colour_file NEWNAME
  _tmux set-buffer -b note "see the next note"
  _tmux paste-buffer -p -b note -t "$TMUX_SESSION"
  # The next key typed is the first one read: X asks, nothing else ran.
  tmux_send X
  tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question after the paste"
  tmux_capture | grep -qF "EXIT=" && fail "the paste ended the editor"
  expect_cells 7 38 7 "NEWNAME fg=11 bg=0 blink=0"
  tmux_send y
  tmux_wait_for "EXIT=0" 15 || fail "the editor did not end with status 0"
  [[ $(cfg_line 1) == NEWNAME ]] || fail "the change was not saved: $(cfg_line 1)"
  expect_terminal_restored "$WORK"
  ;;

arrow)
  # An arrow over a slow link: Esc, then "[D" 50 ms later, is one key (a beep), not Esc.
  start_editor
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
  change_colour_file NEWNAME
  tmux_send_hex 1b
  sleep 0.05
  tmux_send_hex 5b 44
  tmux_send X
  tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "the split arrow ended the editor"
  tmux_send a
  tmux_wait_for "Configuration Command:" || fail "not back at the prompt"
  expect_cells 7 38 7 "NEWNAME fg=11 bg=0 blink=0"
  save_and_end
  [[ $(cfg_line 1) == NEWNAME ]] || fail "the change was not saved: $(cfg_line 1)"
  ;;

hangup)
  # Two changes pending when the link drops; the next start restores both, X y saves them.
  start_editor
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
  change_colour_file NEWNAME
  tmux_send 8
  tmux_wait_for "(Y/n)?" || fail "no retrieval question"
  tmux_send Enter
  tmux_wait_for "Randomized" || fail "the retrieval mode did not change"
  kill -HUP "$(editor_pid)"
  tmux_wait_for "EXIT=" 15 || fail "the hang-up did not end the editor"
  expect_terminal_restored "$WORK"
  [[ $(recovery_files) == "GLIMCFG-1 " ]] || fail "no recovery file: $(ls -A "$INSTALL")"
  cmp -s "$WORK/original.cfg" "$INSTALL/GLIMBER.CFG" || fail "GLIMBER.CFG was written"
  restart_to_question
  tmux_send Y
  tmux_wait_for "Configuration Command:" || fail "no prompt after Y"
  expect_cells 7 38 7 "NEWNAME fg=11 bg=0 blink=0"
  expect_cells 14 38 10 "Randomized fg=11 bg=0 blink=0"
  [[ -z $(recovery_files) ]] || fail "the restored file was not removed"
  save_and_end
  [[ $(cfg_line 1) == NEWNAME && $(cfg_line 9) == " 1 " ]] ||
    fail "both changes were not saved: $(od -c "$INSTALL/GLIMBER.CFG" | head)"
  ;;

refuse)
  # Esc keeps the change; N at the next start removes it; a third start asks nothing.
  start_editor
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
  change_colour_file NEWNAME
  tmux_send Escape
  tmux_wait_for "EXIT=0" 10 || fail "Esc did not end the editor"
  [[ $(recovery_files) == "GLIMCFG-1 " ]] || fail "no recovery file: $(ls -A "$INSTALL")"
  restart_to_question
  expect_cells 7 38 7 "NEWNAME fg=11 bg=0 blink=0"
  tmux_send N
  tmux_wait_for "Configuration Command:" || fail "no prompt after N"
  expect_cells 5 30 21 "PRESENT CONFIGURATION fg=7 bg=0 blink=0"
  expect_cells 7 38 11 "GLIMBER.ANS fg=3 bg=0 blink=0"
  [[ -z $(recovery_files) ]] || fail "the refused file was not removed"
  tmux_send Escape
  tmux_wait_for "EXIT=0" 10 || fail "Esc did not end the editor"
  tmux_new_server
  start_editor
  # The prompt is what stands where the question would.
  tmux_wait_for "Configuration Command:" || fail "the third start did not come to the prompt"
  tmux_capture | grep -qF "Unsaved changes" && fail "the third start asked"
  tmux_send Escape
  tmux_wait_for "EXIT=0" 10 || fail "Esc did not end the editor"
  cmp -s "$WORK/original.cfg" "$INSTALL/GLIMBER.CFG" || fail "GLIMBER.CFG was written"
  ;;

signal)
  # SIGUSR1: the terminal is restored (normal screen) and the change is offered at the restart.
  start_editor
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
  change_colour_file NEWNAME
  kill -USR1 "$(editor_pid)"
  tmux_wait_for "EXIT=138" 15 || fail "SIGUSR1 did not end the editor by the signal"
  expect_terminal_restored "$WORK"
  restart_to_question
  expect_cells 7 38 7 "NEWNAME fg=11 bg=0 blink=0"
  tmux_send y
  tmux_wait_for "Configuration Command:" || fail "no prompt after y"
  save_and_end
  [[ $(cfg_line 1) == NEWNAME ]] || fail "the change was not saved: $(cfg_line 1)"
  ;;

hostpath)
  # Command 3 with a host path typed as it is, then X y; glimber writes the bulletins there.
  cp "$HERE/../../examples/GLIMBER.DAT" "$INSTALL/GLIMBER.DAT"
  OUT=$WORK/Out
  mkdir "$OUT"
  ((${#OUT} <= 30)) || fail "the scratch path $OUT is longer than 30 characters"
  start_editor
  tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
  tmux_send 3
  tmux_wait_for 'Enter Complete Path: C:\BBS\' || fail "no path question"
  tmux_send -l "$OUT"
  tmux_send Enter
  tmux_wait_for "PROPOSED CONFIGURATION" || fail "the path did not reach the main screen"
  expect_cells 9 38 $((${#OUT} + 1)) "$OUT/ fg=11 bg=0 blink=0"
  save_and_end
  [[ $(cfg_line 3) == "$OUT/" ]] || fail "line 3 of GLIMBER.CFG is '$(cfg_line 3)', want '$OUT/'"
  report=$(cd "$WORK" && GLM=$INSTALL "$GLIMBER" 2>&1) || fail "glimber failed: $report"
  [[ -s $OUT/GLIMBER.ANS && -s $OUT/GLIMBER.ASC ]] || fail "no bulletins in $OUT: $report"
  ;;

together)
  # Two editors with changes of their own, hung up together: each keeps its own file.
  for n in 1 2; do
    TMUX_SOCKET=glim_unsaved_$$_$n
    start_editor "$n"
    tmux_wait_for "PRESENT CONFIGURATION" || fail "editor $n did not come up"
    change_colour_file "EDITOR$n"
  done
  kill -HUP "$(editor_pid 1)" "$(editor_pid 2)"
  for n in 1 2; do
    TMUX_SOCKET=glim_unsaved_$$_$n
    tmux_wait_for "EXIT=" 15 || fail "editor $n did not end"
  done
  [[ $(recovery_files) == "GLIMCFG-1 GLIMCFG-2 " ]] || fail "not two recovery files: $(ls -A "$INSTALL")"
  kept=$(cat "$INSTALL"/GLIMCFG-* | tr -d '\r' | grep -E '^EDITOR[12]$' | sort | tr '\n' ' ')
  [[ $kept == "EDITOR1 EDITOR2 " ]] || fail "the two files do not hold both changes: $kept"
  ;;

*)
  echo "FAIL: no scenario $SCENARIO" >&2
  exit 1
  ;;
esac
echo "PASS"
