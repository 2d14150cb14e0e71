#!/usr/bin/env bash
# End-to-end tests of the terminal back end: console_probe runs in tmux at 80 x 25.
# Usage: console_e2e.sh PATH/TO/console_probe SCENARIO
set -u
PROBE=$1
SCENARIO=$2
HERE=$(cd "$(dirname "$0")" && pwd)
PANE_CELLS=$(dirname "$PROBE")/pane_cells
source "$HERE/tmux_lib.sh"
tmux_require
tmux_work_dir

# The pane records the terminal modes before and after the probe and the probe's exit status.
start_probe() {
  local cols=${1:-80} rows=${2:-25}
  tmux_start_recorded "$cols" "$rows" "$WORK" \
    "${PROBE_ENV:-} sh -c 'echo \$\$ > $WORK/pid; exec $PROBE'"
  if ((cols >= 80 && rows >= 25)); then
    tmux_wait_for "PROBE READY" || fail "the probe did not start"
  fi
}

# press KEYS... then wait for the probe to show key number N as BYTES.
KEYS_SEEN=0
expect_key() {
  local bytes=$1
  shift
  "$@"
  KEYS_SEEN=$((KEYS_SEEN + 1))
  tmux_wait_for "KEY $KEYS_SEEN: $bytes" 5 || fail "key $KEYS_SEEN ($*) was not decoded as '$bytes'"
  local row
  row=$(tmux_row 20)
  [[ $row == "KEY $KEYS_SEEN: $bytes" ]] || fail "row 20 is '$row', want 'KEY $KEYS_SEEN: $bytes'"
}

# The terminal after the probe has ended: normal screen, cursor shown, the modes as before.
expect_restored() {
  local status=$1
  tmux_wait_for "EXIT=$status" 10 || fail "the probe did not end with status $status"
  expect_terminal_restored "$WORK"
}

expect_nothing_left() {
  tmux_capture | grep -qE 'PROBE|KEY|╔|║' && fail "the probe's screen was left behind"
  return 0
}

probe_pid() { cat "$WORK/pid"; }

case $SCENARIO in
  draw)
    start_probe
    [[ $(tmux_format '#{alternate_on}') == 1 ]] || fail "not on the alternate screen"
    expect_cells 3 10 3 "╔══ fg=12 bg=0 blink=0"
    expect_cells 3 69 2 "═╗ fg=12 bg=0 blink=0"
    expect_cells 4 10 1 "║ fg=12 bg=0 blink=0"
    expect_cells 9 10 2 "╚═ fg=12 bg=0 blink=0"
    expect_cells 9 70 1 "╝ fg=12 bg=0 blink=0"
    expect_cells 6 34 11 "PROBE READY fg=14 bg=1 blink=0"
    expect_cells 6 33 1 "  fg=7 bg=0 blink=0"
    expect_cells 8 20 8 "blinking fg=15 bg=4 blink=0"
    expect_cells 8 30 5 "BLINK fg=10 bg=0 blink=1"
    # Control bytes of the screen (ESC is 27, 0x9B is CSI in C1) show as their glyphs.
    [[ $(tmux_row 12) == "☺☻♥♦♣♠◘♫☼►◄↕‼¶§▬↨↑↓→←" ]] || fail "row 12 glyphs: $(tmux_row 12)"
    [[ $(tmux_row 13) == "⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" ]] ||
      fail "row 13 glyphs: $(tmux_row 13)"
    [[ $(tmux_row 14) == "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"* ]] ||
      fail "row 14 glyphs: $(tmux_row 14)"
    [[ $(tmux_format '#{cursor_x},#{cursor_y},#{cursor_flag}') == "6,19,1" ]] ||
      fail "cursor: $(tmux_format '#{cursor_x},#{cursor_y},#{cursor_flag}')"
    tmux_send q
    expect_restored 0
    expect_nothing_left
    ;;

  colors8)
    # A terminal of 8 colours: bright foregrounds come as bold.
    TMUX_TERM=screen start_probe
    expect_cells 3 10 1 "╔ fg=12 bg=0 blink=0"
    expect_cells 6 34 11 "PROBE READY fg=14 bg=1 blink=0"
    expect_cells 8 30 5 "BLINK fg=10 bg=0 blink=1"
    tmux_send q
    expect_restored 0
    ;;

  noalt)
    # A terminal without an alternate screen: the screen is blanked on the way out.
    TMUX_TERM=linux start_probe
    expect_cells 6 34 11 "PROBE READY fg=14 bg=1 blink=0"
    tmux_send q
    expect_restored 0
    expect_nothing_left
    ;;

  keys)
    start_probe
    expect_key "27" tmux_send Escape
    expect_key "3" tmux_send C-c
    expect_key "0 72" tmux_send Up
    expect_key "0 59" tmux_send F1
    expect_key "0 134" tmux_send F12
    expect_key "0 80" tmux_send Down
    expect_key "0 75" tmux_send Left
    expect_key "0 77" tmux_send Right
    expect_key "0 71" tmux_send Home
    expect_key "0 79" tmux_send End
    expect_key "0 73" tmux_send PPage
    expect_key "0 81" tmux_send NPage
    expect_key "0 82" tmux_send IC
    expect_key "0 83" tmux_send DC
    expect_key "0 68" tmux_send F10
    expect_key "13" tmux_send Enter
    expect_key "8" tmux_send BSpace
    expect_key "9" tmux_send Tab
    expect_key "25" tmux_send C-y
    expect_key "19" tmux_send C-s
    # Ctrl-Z suspends at a key wait and is no key (here, without job control, the stop does
    # not happen and the screen is drawn again at once).
    tmux_send C-z
    expect_key "17" tmux_send C-q
    expect_key "28" tmux_send 'C-\'
    expect_key "13" tmux_send_hex 0a
    expect_key "0 80" tmux_send_hex 1b 5b 31 3b 35 42    # xterm with Ctrl
    expect_key "0 60" tmux_send_hex 1b 5b 5b 42          # Linux console F2
    expect_key "0 61" tmux_send_hex 1b 5b 31 33 7e       # VT220 F3
    expect_key "0 79" tmux_send_hex 1b 5b 38 7e          # rxvt End
    expect_key "130" tmux_send -l "é"
    expect_key "120" tmux_send_hex 1b 5b 39 39 7e 78     # an unknown sequence is dropped
    # Esc and a letter in one burst: Alt and the letter, one extended key.
    expect_key "0 45" tmux_send_hex 1b 78
    expect_key "0 120" tmux_send M-1
    # An OSC reply and a focus report are dropped whole: the next key is the next one seen.
    tmux_send_hex 1b 5d 31 31 3b 72 67 62 3a 30 2f 30 2f 30 07 1b 5b 49
    expect_key "122" tmux_send -l "z"
    tmux_send q
    expect_restored 0
    ;;

  termkeys)
    # The key strings of the terminal's description: vt100's F5-F10 are no keypad digits.
    TMUX_TERM=vt100 start_probe
    expect_key "0 63" tmux_send_hex 1b 4f 74
    expect_key "0 64" tmux_send_hex 1b 4f 75
    expect_key "0 66" tmux_send_hex 1b 4f 6c
    expect_key "0 68" tmux_send_hex 1b 4f 78
    expect_key "0 59" tmux_send_hex 1b 4f 50
    expect_key "0 72" tmux_send_hex 1b 4f 41
    tmux_send q
    expect_restored 0
    ;;

  escdelay)
    # Over a slow link the rest of a sequence comes late: ESCDELAY keeps the Esc waiting.
    PROBE_ENV="ESCDELAY=1500" start_probe
    tmux_send_hex 1b
    sleep 0.3
    expect_key "0 72" tmux_send_hex 5b 41
    tmux_send_hex 1b
    KEYS_SEEN=$((KEYS_SEEN + 1))
    sleep 0.5
    [[ $(tmux_row 20) == "KEY 1: 0 72" ]] || fail "a lone Esc did not wait for ESCDELAY"
    tmux_wait_for "KEY 2: 27" 5 || fail "a lone Esc did not end its wait"
    tmux_send q
    expect_restored 0
    ;;

  quit)
    start_probe
    tmux_send q
    expect_restored 0
    expect_nothing_left
    ;;

  visible)
    start_probe
    tmux_send v
    expect_restored 0
    # The last screen stays readable on the normal screen, in its colours.
    tmux_wait_for "PROBE READY" 2 || fail "the last screen was not left readable"
    row=$(tmux_capture | grep -n "PROBE READY" | cut -d: -f1)
    expect_cells "$row" 34 11 "PROBE READY fg=14 bg=1 blink=0"
    tmux_capture | grep -qF "╔═════" || fail "the box was not left readable"
    tmux_capture | grep -qF "KEY 1: 118" || fail "the key row was not left readable"
    ;;

  signals)
    for signal in TERM INT HUP; do
      tmux_new_server
      rm -f "$WORK/after" "$WORK/before" "$WORK/pid"
      start_probe
      kill -s "$signal" "$(probe_pid)"
      case $signal in
        TERM) expect_restored 143 ;;
        INT) expect_restored 130 ;;
        HUP) expect_restored 3 ;;  # the keyboard is gone: the program ends as if quit
      esac
      expect_nothing_left
    done
    ;;

  startsignal)
    # A SIGTERM right after each change of terminal modes of start-up (curses' and ours): the
    # probe ends by it and the terminal is as it was, never left raw. The run that gets to its
    # screen has passed start-up; q then ends it.
    SHIM=$(dirname "$PROBE")/sigterm_after_tcsetattr.so
    [[ -f $SHIM ]] || fail "no $SHIM"
    started=0
    for n in 1 2 3 4 5 6 7 8 9; do
      tmux_new_server
      rm -f "$WORK/after" "$WORK/before" "$WORK/pid"
      tmux_start_recorded 80 25 "$WORK" "LD_PRELOAD=$SHIM GLIM_SIGTERM_AFTER_TCSETATTR=$n \
        ASAN_OPTIONS=verify_asan_link_order=0 $PROBE"
      for _ in $(seq 100); do tmux_capture | grep -qE 'EXIT=|PROBE READY' && break; sleep 0.05; done
      if tmux_capture | grep -qF "PROBE READY"; then
        ((n > 2)) || fail "start-up changed the terminal modes only $((n - 1)) times"
        tmux_send q
        tmux_wait_for "EXIT=" 10 || fail "the probe did not end"
        started=1
        break
      fi
      expect_restored 143
      expect_nothing_left
    done
    ((started)) || fail "the probe never got past start-up"
    ;;

  crash)
    for key in c a; do
      tmux_new_server
      rm -f "$WORK/after" "$WORK/before" "$WORK/pid"
      start_probe
      tmux_send "$key"
      case $key in
        c) expect_restored 139 ;;
        a) expect_restored 134 ;;
      esac
    done
    ;;

  resize)
    start_probe
    tmux_resize 70 20
    tmux_wait_for "Please enlarge the terminal to at least 80 x 24" 5 || fail "no notice"
    tmux_send x  # typed blind: dropped
    tmux_send Escape  # still reaches the program, so one can leave
    sleep 0.3
    tmux_resize 100 30
    tmux_wait_for "PROBE READY" 5 || fail "the screen did not come back"
    expect_cells 6 34 11 "PROBE READY fg=14 bg=1 blink=0"
    expect_cells 3 10 1 "╔ fg=12 bg=0 blink=0"
    [[ $(tmux_row 20) == "KEY 1: 27" ]] || fail "keys while too small: row 20 is '$(tmux_row 20)'"
    KEYS_SEEN=1
    expect_key "0 72" tmux_send Up
    tmux_send q
    expect_restored 0
    ;;

  small)
    # Started too small: the notice, then the screen once the terminal is large enough.
    start_probe 40 10
    tmux_wait_for "Please enlarge the terminal" 5 || fail "no notice"
    tmux_capture | grep -qF "to at least 80 x 24" || fail "notice incomplete"
    tmux_resize 80 25
    tmux_wait_for "PROBE READY" 5 || fail "the screen did not come"
    tmux_send q
    expect_restored 0
    ;;

  queue)
    start_probe
    KEYS_SEEN=1
    tmux_send s
    tmux_wait_for "SLEEPING" 5 || fail "no pause"
    started=$(date +%s%N)
    tmux_send x y
    tmux_wait_for "AWAKE" 5 || fail "the pause did not end"
    elapsed=$((($(date +%s%N) - started) / 1000000))
    ((elapsed >= 1500)) || fail "a key ended the pause after $elapsed ms"
    tmux_wait_for "KEY 3: 121" 5 || fail "keys typed during the pause were lost"
    # Idle at a key wait: no CPU used.
    pid=$(probe_pid)
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep 1
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    ((after - before <= 2)) || fail "the idle probe used $((after - before)) ticks of CPU in 1 s"
    tmux_send q
    expect_restored 0
    ;;

  *)
    echo "unknown scenario $SCENARIO" >&2
    exit 2
    ;;
esac
echo "PASS: $SCENARIO"
