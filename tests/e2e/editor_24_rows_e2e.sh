#!/usr/bin/env bash
# The real editor on a terminal of 80 x 24: the same run goes through tmux at 80 x 25 and at
# 80 x 24, and after every step the 24-row pane must be the 25-row pane less its last row (or,
# once the preview has scrolled, less its first), colours and cursor included. Then a resize
# to 25 rows and back, Alt-x at the prompt (a beep, the editor keeps its pending change) and
# the exit without saving, GLIMBER.CFG byte-identical.
# Usage: editor_24_rows_e2e.sh PATH/TO/glimcfg
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
program_at GLIMCFG "$1" editor

tmux_work_dir
FULL="glim_e2e_$$_${RANDOM}_25"
WINDOW="glim_e2e_$$_${RANDOM}_24"
TMUX_SOCKET=$WINDOW  # what a failure shows

# Two installations with the same files; message 1 is longer than the screen.
for size in 25 24; do
  mkdir "$WORK/$size"
  printf '%s\r\n' GLIMBER.ANS GLIMBER.ASC 'C:\BBS\' GLIMBER.DAT "Today's GLIMBER:" 1136373740 \
    ' 1 ' ' 1 ' ' 0 ' ' 2 ' ' 1 ' > "$WORK/$size/GLIMBER.CFG"
  {
    printf '@@ 001\r\n'
    for i in $(seq 1 40); do printf 'Line %02d of the long message\r\n' "$i"; done
    printf '@@ 002\r\nA short one.\r\n'
  } > "$WORK/$size/GLIMBER.DAT"
done
cp "$WORK/24/GLIMBER.CFG" "$WORK/original.cfg"

on() {
  local socket=$1
  shift
  TMUX_SOCKET=$socket "$@"
}
for size in 25 24; do
  socket=$FULL
  ((size == 24)) && socket=$WINDOW
  on "$socket" tmux_start 80 "$size" \
    "cd $WORK/$size && GLM=$WORK/$size $GLIMCFG; echo EXIT=\$?; exec sleep 600"
  on "$socket" _tmux set-hook -g alert-bell "run-shell 'echo >> $WORK/bells.$size'"
done

both() {
  on "$FULL" "$@"
  on "$WINDOW" "$@"
}
wait_both() { both tmux_wait_for "$1" || fail "$2"; }
bells() { [[ -e $WORK/bells.$1 ]] && wc -l < "$WORK/bells.$1" || echo 0; }

# check WHICH STEP: the 24-row pane shows rows 1-24 (WHICH=top) or 2-25 (bottom) of the
# 25-row pane, cell for cell, with the cursor on the same screen cell.
check() {
  local which=$1 step=$2 full window first=1
  [[ $which == bottom ]] && first=2
  for _ in $(seq 40); do
    full=$(on "$FULL" tmux_capture -e -N -S $((first - 1)) -E $((first + 22)))
    window=$(on "$WINDOW" tmux_capture -e -N)
    [[ $full == "$window" ]] && break
    sleep 0.05
  done
  if [[ $full != "$window" ]]; then
    echo "--- 25-row pane, rows $first-$((first + 23)):" >&2
    printf '%s\n' "$full" >&2
    fail "$step: the 24-row pane is not rows $first-$((first + 23)) of the screen"
  fi
  local cursor25 cursor24
  cursor25=$(on "$FULL" tmux_format '#{cursor_flag} #{cursor_x} #{cursor_y}')
  cursor24=$(on "$WINDOW" tmux_format '#{cursor_flag} #{cursor_x} #{cursor_y}')
  read -r flag x y <<< "$cursor25"
  if [[ $flag == 1 ]]; then
    [[ $cursor24 == "1 $x $((y - first + 1))" ]] ||
      fail "$step: cursor '$cursor24', want '1 $x $((y - first + 1))'"
  else
    [[ ${cursor24%% *} == 0 ]] || fail "$step: the cursor is shown"
  fi
}

wait_both "PRESENT CONFIGURATION" "the main screen did not come up"
wait_both "Configuration Command:" "no prompt"
check top "main screen"
[[ $(on "$WINDOW" tmux_row 2) == *"╔══"* ]] || fail "the frame's top is not on row 2"
[[ $(on "$WINDOW" tmux_row 23) == *"╚══"* ]] || fail "the frame's bottom is not on row 23"

# step KEY TEXT NAME ANSWER...: a command key, the text its question shows, then the answers
# that leave it without a change and the prompt that comes back.
step() {
  local key=$1 text=$2 name=$3
  shift 3
  both tmux_send "$key"
  wait_both "$text" "command $key: no '$text'"
  check top "command $key ($name)"
  local answer
  for answer in "$@"; do
    both tmux_send "$answer"
    sleep 0.15
  done
  wait_both "Configuration Command:" "command $key did not come back to the prompt"
  both tmux_wait_gone "$text"
  check top "after command $key"
}
step 1 "Enter New Filename: GLIMBER.ANS" "colour file" Enter
step 2 "Enter New Filename: GLIMBER.ASC" "mono file" Enter
step 3 "Enter Complete Path:" "path" Enter
step 4 "Enter New Filename: GLIMBER.DAT" "database" Enter
both tmux_send 5
wait_both "Enter New Preface Text:" "command 5: no preface question"
check top "command 5 (preface)"
both tmux_send Enter
wait_both "Toggle Underline" "command 5: no underline question"
check top "command 5 (underline)"
both tmux_send Enter
both tmux_wait_gone "Toggle Underline"
step 6 "COLOR/GRAPHICS OPTIONS" "options screen" q
both tmux_send 7
wait_both "LEADING" "command 7: no leading question"
check top "command 7 (leading)"
both tmux_send Enter
wait_both "TRAILING" "command 7: no trailing question"
check top "command 7 (trailing)"
both tmux_send Enter
both tmux_wait_gone "TRAILING"
step 0 "Enter Next GLIMBER # (1-2):" "next message" Enter

# The preview of message 1, longer than the screen: the window follows it to row 25.
both tmux_send p
wait_both "Line 40 of the long message" "no preview"
check bottom "preview of a long message"

# Resized to 25 rows: the whole screen; back to 24: the same window again.
on "$WINDOW" tmux_resize 80 25
for _ in $(seq 40); do
  [[ $(on "$WINDOW" tmux_capture -e -N) == "$(on "$FULL" tmux_capture -e -N)" ]] && break
  sleep 0.05
done
if [[ $(on "$WINDOW" tmux_capture -e -N) != "$(on "$FULL" tmux_capture -e -N)" ]]; then
  diff <(on "$FULL" tmux_capture -e -N) <(on "$WINDOW" tmux_capture -e -N) | cat -A >&2
  fail "after the resize to 80 x 25 the pane is not the whole screen"
fi
on "$WINDOW" tmux_resize 80 24
check bottom "preview after resizing back to 24 rows"
both tmux_send q
wait_both "PROPOSED CONFIGURATION" "the preview did not end"
check top "main screen after the preview"

# Command 8 makes a change; Alt-x at the prompt beeps and ends nothing.
step 8 "Switch To Randomized Mode (Y/n)?" "retrieval mode" y
wait_both "Randomized" "command 8 changed nothing"
check top "main screen with a change"
before=$(bells 24)
both tmux_send_hex 1b 78
for _ in $(seq 40); do (($(bells 24) > before)) && break; sleep 0.05; done
(($(bells 24) > before)) || fail "Alt-x at the prompt did not beep"
# A second Alt-x beeps only in an editor that the first one left running.
before=$(bells 24)
both tmux_send_hex 1b 78
for _ in $(seq 40); do (($(bells 24) > before)) && break; sleep 0.05; done
(($(bells 24) > before)) || fail "a second Alt-x at the prompt did not beep"
on "$WINDOW" tmux_capture | grep -qF "EXIT=" && fail "Alt-x ended the editor"
check top "after Alt-x"
[[ $(on "$WINDOW" tmux_row 14) == *"Message Retrieval Mode   : Randomized"* ]] ||
  fail "the change was lost"

# X and No: the closing screen, nothing written.
both tmux_send x
wait_both "Write CONFIG File (Y/n/a)?" "no save question"
check top "exit question"
both tmux_send n
wait_both "Configuration Data has NOT been saved!" "no closing screen"
check top "closing screen"
both tmux_wait_for "EXIT=0" 15 || fail "the editor did not end with status 0"
cmp -s "$WORK/original.cfg" "$WORK/24/GLIMBER.CFG" || fail "GLIMBER.CFG was changed"
echo "PASS"
