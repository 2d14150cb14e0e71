#!/usr/bin/env bash
# Bytes a terminal sends that are no keys, sent to the real editor in tmux: a cursor position
# report for row 1 (it looks like F3 with a modifier) at a line input with a preset, and text
# inside a bracketed paste, at line input (its printable characters are typed, its Enter and
# its arrow are not keys) and at the command prompt with a change pending (no command runs and
# no question is answered). Then Esc: GLIMBER.CFG byte-identical, the terminal restored.
# Usage: not_keys_e2e.sh PATH/TO/glimcfg
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMCFG "$1" editor

tmux_work_dir
mkdir "$WORK/glimber"
write_glimber_cfg "$WORK/glimber/GLIMBER.CFG"
cp "$WORK/glimber/GLIMBER.CFG" "$WORK/original.cfg"
PASTE_START="1b 5b 32 30 30 7e"
PASTE_END="1b 5b 32 30 31 7e"

# Command 5 typed after a paste: its question shows once the paste before it has been read, so
# that what the paste did not do can be looked for. Then back to the prompt, nothing changed.
after_paste_command_5() {
  tmux_send 5
  tmux_wait_for "Enter New Preface Text: News today" || fail "command 5 did not ask after $1"
}
back_from_command_5() {
  tmux_send Enter
  tmux_wait_for "Toggle Underline OFF (y/N)?" || fail "no underline question after command 5"
  tmux_send n
  tmux_wait_for "Configuration Command:" || fail "no prompt after command 5"
}

tmux_start_recorded 80 25 "$WORK" "cd $WORK && GLM=$WORK/glimber $GLIMCFG"
tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"

# A cursor position report for row 1, column 1 at the preface question: the preset stays.
tmux_send 5
tmux_wait_for "Enter New Preface Text: Today's GLIMBER:" || fail "no preface question"
tmux_send_hex 1b 5b 31 3b 31 52
tmux_send Enter
tmux_wait_for "Toggle Underline OFF (y/N)?" || fail "no underline question"
tmux_send n
tmux_wait_for "Configuration Command:" || fail "no prompt after the preface question"
[[ $(tmux_row 11) == *"[5]  Message Preface Text  [U]: Today's GLIMBER:"* ]] ||
  fail "a cursor position report changed the preface: '$(tmux_row 11)'"
tmux_capture | grep -qF "PRESENT CONFIGURATION" || fail "a cursor position report made a change"

# Pasted text at line input: "News" CR Up " today" gives "News today", and only the typed
# Enter ends the input.
tmux_send 5
tmux_wait_for "Enter New Preface Text: Today's GLIMBER:" || fail "no second preface question"
tmux_send_hex $PASTE_START 4e 65 77 73 0d 1b 5b 41 20 74 6f 64 61 79 $PASTE_END
# " today" comes after the pasted Enter: once it shows, that Enter has been read.
tmux_wait_for "Enter New Preface Text: News today" || fail "the pasted text was not typed"
tmux_capture | grep -qF "Toggle Underline" && fail "a pasted Enter ended the line input"
tmux_send Enter
tmux_wait_for "Toggle Underline OFF (y/N)?" || fail "the typed Enter did not end the input"
tmux_send n
tmux_wait_for "PROPOSED CONFIGURATION" || fail "the pasted preface was not taken"
[[ $(tmux_row 11) == *"Message Preface Text  [U]: News today"* ]] ||
  fail "preface row: '$(tmux_row 11)'"

# At the command prompt, with a change pending, the paste "fix" CR would be X and its Yes.
tmux_send_hex $PASTE_START 66 69 78 0d $PASTE_END
after_paste_command_5 "pasted text"
tmux_capture | grep -qF "Write CONFIG File" && fail "pasted text ran the exit command"
cmp -s "$WORK/original.cfg" "$WORK/glimber/GLIMBER.CFG" || fail "pasted text saved GLIMBER.CFG"
back_from_command_5
tmux_capture | grep -qF "Configuration Command:" || fail "the prompt is gone after the paste"
# Nor does a pasted Esc end the editor.
tmux_send_hex $PASTE_START 1b $PASTE_END
after_paste_command_5 "a pasted Esc"
tmux_capture | grep -qF "EXIT=" && fail "a pasted Esc ended the editor"
back_from_command_5

tmux_send Escape
tmux_wait_for "EXIT=0" 10 || fail "the editor did not end on Esc"
cmp -s "$WORK/original.cfg" "$WORK/glimber/GLIMBER.CFG" || fail "GLIMBER.CFG was changed"
expect_terminal_restored "$WORK"
echo "PASS"
