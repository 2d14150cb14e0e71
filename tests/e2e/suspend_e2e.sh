#!/usr/bin/env bash
# Ctrl-Z in the real editor, in an interactive shell in tmux: with a change pending, Ctrl-Z
# gives the shell a sane terminal (normal screen, cursor shown, echo and icanon), fg draws the
# same screen again, colours and cursor included, a paste then runs nothing, and X, y then
# saves the change. A stopped
# editor that the shell kills ends without touching the shell's terminal.
# Usage: suspend_e2e.sh PATH/TO/glimcfg
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMCFG "$1" editor

tmux_work_dir
mkdir "$WORK/glimber"
write_glimber_cfg "$WORK/glimber/GLIMBER.CFG"

# An interactive shell, so that there is job control: a stopped editor and fg.
tmux_start 80 25 "PS1='SH> ' exec bash --norc --noprofile -i"
tmux_wait_for "SH>" || fail "no shell"
tmux_send -l "stty -g > $WORK/before; GLM=$WORK/glimber $GLIMCFG"
tmux_send Enter
tmux_wait_for "PRESENT CONFIGURATION" || fail "the main screen did not come up"

# A change pending: command 8 to random order.
tmux_send 8
tmux_wait_for "Switch To Randomized Mode (Y/n)?" || fail "no retrieval mode question"
tmux_send y
tmux_wait_for "PROPOSED CONFIGURATION" || fail "the change did not reach the main screen"
sleep 0.2
screen_before=$(tmux_capture -e)
cursor_before=$(tmux_format '#{cursor_flag} #{cursor_x} #{cursor_y}')

tmux_send C-z
tmux_wait_for "Stopped" || fail "Ctrl-Z did not stop the editor"
[[ $(tmux_format '#{alternate_on}') == 0 ]] || fail "the shell is left on the alternate screen"
[[ $(tmux_format '#{cursor_flag}') == 1 ]] || fail "the shell's cursor is hidden"
tmux_send -l "stty -a > $WORK/stty; stty -g > $WORK/during"
tmux_send Enter
for _ in $(seq 50); do [[ -s $WORK/during ]] && break; sleep 0.05; done
grep -qE '(^| )icanon( |$)' "$WORK/stty" || fail "no icanon in the shell: $(cat "$WORK/stty")"
grep -qE '(^| )echo( |$)' "$WORK/stty" || fail "no echo in the shell: $(cat "$WORK/stty")"
[[ $(cat "$WORK/during") == $(cat "$WORK/before") ]] ||
  fail "the shell's modes are not those before the editor"

# fg's status is the editor's, once it ends.
tmux_send -l "fg; echo EXIT=\$?"
tmux_send Enter
tmux_wait_for "PROPOSED CONFIGURATION" || fail "fg did not bring the screen back"
for _ in $(seq 50); do
  [[ $(tmux_capture -e) == "$screen_before" ]] && break
  sleep 0.05
done
if [[ $(tmux_capture -e) != "$screen_before" ]]; then
  diff <(echo "$screen_before") <(tmux_capture -e) | cat -A >&2
  fail "fg drew another screen"
fi
[[ $(tmux_format '#{cursor_flag} #{cursor_x} #{cursor_y}') == "$cursor_before" ]] ||
  fail "cursor after fg: $(tmux_format '#{cursor_flag} #{cursor_x} #{cursor_y}'), want $cursor_before"

# After fg the terminal marks pastes again (the shell turned that off to run fg): a pasted "xn"
# would be X and its No; it runs nothing, as the question of the X typed next shows.
_tmux set-buffer -b pasted "xn"
_tmux paste-buffer -p -b pasted -t "$TMUX_SESSION"

# The change is still pending: X and y save it.
tmux_send X
tmux_wait_for "Write CONFIG File (Y/n/a)?" || fail "no save question"
tmux_send y
tmux_wait_for "GLIMBER is now custom configured for your BBS!" || fail "no closing screen"
tmux_wait_for "EXIT=0" 15 || fail "the editor did not end with status 0"
[[ $(sed -n 9p "$WORK/glimber/GLIMBER.CFG") == $' 1 \r' ]] ||
  fail "the random order was not saved: $(od -c "$WORK/glimber/GLIMBER.CFG" | head)"

# While the editor is stopped the terminal is the shell's: kill %1 ends the editor at once, and
# nothing is written to the shell's screen (the command line stays where it was typed).
tmux_send -l "clear; GLM=$WORK/glimber $GLIMCFG"
tmux_send Enter
tmux_wait_for "PRESENT CONFIGURATION" || fail "the editor did not start again"
tmux_send C-z
tmux_wait_for "Stopped" || fail "the second Ctrl-Z did not stop the editor"
prompt_row=$(($(tmux_format '#{cursor_y}') + 1))
tmux_send -l 'kill %1; sleep 1; jobs; echo "JOBS $((6 * 7))"'
tmux_send Enter
tmux_wait_for "JOBS 42" || fail "the shell did not get through kill %1"
tmux_capture | grep -qF "Terminated" || fail "kill %1 did not end the stopped editor"
tmux_capture | grep -qF "Stopped (tty" && fail "the stopped editor wrote to the shell's terminal"
[[ $(tmux_row "$prompt_row") == "SH> kill %1; sleep 1; jobs;"* ]] ||
  fail "the shell's command line was written over: '$(tmux_row "$prompt_row")'"
echo "PASS"
