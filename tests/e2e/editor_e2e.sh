#!/usr/bin/env bash
# End-to-end test of the real editor: build/glimcfg runs in tmux at 80 x 25 on a temporary
# installation (GLM), shows its main screen, takes a change, saves it with X and Enter, and
# leaves the file and the terminal as they should be.
# Usage: editor_e2e.sh PATH/TO/glimcfg PATH/TO/pane_cells
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMCFG "$1" editor
program_at PANE_CELLS "$2" pane_cells

tmux_work_dir
mkdir "$WORK/glimber"

# GLIMBER.CFG as a DOS machine left it; the line after the eleventh is dropped by a save.
write_glimber_cfg "$WORK/glimber/GLIMBER.CFG" 'OLD TRAILER'
printf '%s\r\n' NEWS.ANS GLIMBER.ASC 'C:\BBS\' GLIMBER.DAT "Today's GLIMBER:" 1136373740 \
  ' 1 ' ' 1 ' ' 0 ' ' 3 ' ' 1 ' > "$WORK/expected.cfg"

tmux_start_recorded 80 25 "$WORK" "cd $WORK && GLM=$WORK/glimber $GLIMCFG"

# The main screen as the terminal shows it.
tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"
expect_cells 2 2 3 "╔══ fg=12 bg=0 blink=0"
expect_cells 2 77 2 "═╗ fg=12 bg=0 blink=0"
expect_cells 12 2 1 "║ fg=12 bg=0 blink=0"
expect_cells 23 2 2 "╚═ fg=12 bg=0 blink=0"
expect_cells 5 30 21 "PRESENT CONFIGURATION fg=7 bg=0 blink=0"
expect_cells 7 6 32 "[1]  Color Output Filename    :  fg=7 bg=0 blink=0"
expect_cells 7 38 11 "GLIMBER.ANS fg=3 bg=0 blink=0"
expect_cells 20 22 2 "┌─ fg=15 bg=0 blink=0"
expect_cells 21 29 22 "Configuration Command: fg=7 bg=0 blink=0"

# A new colour output file name.
tmux_send 1
tmux_wait_for "Enter New Filename: GLIMBER.ANS" || fail "no file name question"
tmux_send -l "news.ans"
tmux_send Enter
tmux_wait_for "PROPOSED CONFIGURATION" || fail "the change did not reach the main screen"
expect_cells 5 29 22 "PROPOSED CONFIGURATION fg=14 bg=0 blink=0"
expect_cells 7 38 8 "NEWS.ANS fg=11 bg=0 blink=0"
expect_cells 8 38 11 "GLIMBER.ASC fg=3 bg=0 blink=0"

# Exit and save; the closing screen stands for four seconds.
tmux_send X
tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question"
tmux_send Enter
tmux_wait_for "GLIMBER is now custom configured for your BBS!" || fail "no closing screen"
shown=$(date +%s%N)
expect_cells 10 34 13 "GLIMBER V5.02 fg=15 bg=0 blink=0"
tmux_wait_for "EXIT=0" 15 || fail "the editor did not end with status 0"
ended=$(date +%s%N)
((ended - shown >= 3500000000)) || fail "the closing screen stood only $(((ended - shown) / 1000000)) ms"

cmp -s "$WORK/expected.cfg" "$WORK/glimber/GLIMBER.CFG" ||
  fail "GLIMBER.CFG differs: $(od -c "$WORK/glimber/GLIMBER.CFG" | head -20)"
[[ ! -e $WORK/glimber/TEMP.DAT ]] || fail "a work file was left behind"

# The terminal is as it was: normal screen, cursor shown, modes restored, nothing left over.
expect_terminal_restored "$WORK"
tmux_capture | grep -qE 'GLIMBER|╔|║|┌' && fail "the editor's screen was left behind"
echo "PASS"
