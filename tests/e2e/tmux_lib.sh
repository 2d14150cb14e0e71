# tmux_lib.sh: run a program in a private tmux server and read its screen, for end-to-end tests.
# Source it from a bash test script. Every test gets its own server (socket) so tests can run
# in parallel under ctest -j; tmux_stop (installed as an EXIT trap by tmux_start) ends it.
#
#   tmux_require                      fail (exit 1) with a message when tmux is missing
#   tmux_start COLS ROWS COMMAND      start a detached session of COLS x ROWS running the shell
#                                     COMMAND; TMUX_TERM (default tmux-256color) is the TERM
#                                     the program sees
#   tmux_send ARGS...                 tmux send-keys ARGS (key names: Escape Up F1 C-c Enter
#                                     BSpace Home End PPage NPage IC DC; text with -l TEXT)
#   tmux_send_hex HEX...              send raw bytes, e.g. tmux_send_hex 1b 5b 41
#   tmux_capture [-e]                 the pane's text (with -e: colours as SGR sequences)
#   tmux_row N                        line N of the pane's text (from 1)
#   tmux_wait_for TEXT [SECONDS]      wait until the pane shows TEXT (a fixed string); on
#                                     timeout print the pane and return 1 (default 10 s)
#   tmux_wait_gone TEXT [SECONDS]     wait until the pane no longer shows TEXT
#   tmux_format FORMAT                a pane format, e.g. '#{alternate_on}' '#{cursor_flag}'
#   tmux_resize COLS ROWS             resize the window
#   tmux_stop                         kill the server
#   fail MESSAGE                      print MESSAGE and the pane, exit 1
#
# Example:
#   source tmux_lib.sh; tmux_require
#   tmux_start 80 25 "./prog; echo EXIT=\$?; sleep 600"
#   tmux_wait_for "READY" || fail "no start"; tmux_send Escape; tmux_wait_for "EXIT=0"

TMUX_SOCKET="${TMUX_SOCKET:-glim_e2e_$$_$RANDOM}"
TMUX_SESSION=main
export LC_ALL=C.UTF-8

_tmux() { tmux -u -f /dev/null -L "$TMUX_SOCKET" "$@"; }

tmux_require() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "FAIL: tmux is not installed; the end-to-end tests need it (apt-get install tmux)" >&2
    exit 1
  fi
}

tmux_stop() { _tmux kill-server >/dev/null 2>&1 || true; }

tmux_start() {
  local cols=$1 rows=$2 command=$3
  trap tmux_stop EXIT
  _tmux new-session -d -x "$cols" -y "$rows" -s "$TMUX_SESSION" \
    "export LC_ALL=C.UTF-8 TERM=${TMUX_TERM:-tmux-256color}; $command" || {
    echo "FAIL: cannot start tmux" >&2
    exit 1
  }
}

tmux_send() { _tmux send-keys -t "$TMUX_SESSION" "$@"; }
tmux_send_hex() { _tmux send-keys -t "$TMUX_SESSION" -H "$@"; }
tmux_capture() { _tmux capture-pane -p "$@" -t "$TMUX_SESSION"; }
tmux_row() { tmux_capture | sed -n "${1}p"; }
tmux_format() { _tmux display-message -p -t "$TMUX_SESSION" "$1"; }
tmux_resize() { _tmux resize-window -t "$TMUX_SESSION" -x "$1" -y "$2"; }

tmux_wait_for() {
  local text=$1 deadline=$((SECONDS + ${2:-10}))
  while ((SECONDS <= deadline)); do
    tmux_capture | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  echo "timed out waiting for: $text" >&2
  tmux_capture >&2
  return 1
}

tmux_wait_gone() {
  local text=$1 deadline=$((SECONDS + ${2:-10}))
  while ((SECONDS <= deadline)); do
    tmux_capture | grep -qF -- "$text" || return 0
    sleep 0.05
  done
  echo "timed out waiting for this to go: $text" >&2
  tmux_capture >&2
  return 1
}

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane:" >&2
  tmux_capture >&2 || true
  exit 1
}
