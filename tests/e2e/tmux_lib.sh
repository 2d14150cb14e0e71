# tmux_lib.sh: run a program in a private tmux server and read its screen, for end-to-end tests,
# and the other helpers the e2e scripts share. Source it from a bash test script. Every test gets
# its own server (socket) so tests can run in parallel under ctest -j; on exit every server the
# shell started is ended and its socket file removed (tmux_start installs the EXIT trap), and
# the work directory of tmux_work_dir is removed.
#
#   tmux_require                      fail (exit 1) with a message when tmux is missing
#   program_at VAR PATH WHAT          set VAR to the absolute PATH of the program WHAT names
#                                     (e.g. "editor"); fail (exit 1) when it is not executable
#   tmux_work_dir                     make a temporary directory, WORK, removed on exit
#   tmux_start COLS ROWS COMMAND      start a detached session of COLS x ROWS running the shell
#                                     COMMAND; TMUX_TERM (default tmux-256color) is the TERM
#                                     the program sees
#   tmux_start_recorded COLS ROWS DIR COMMAND
#                                     tmux_start with the terminal modes written to DIR/before
#                                     and DIR/after around COMMAND, then EXIT=status shown
#   tmux_send ARGS...                 tmux send-keys ARGS (key names: Escape Up F1 C-c Enter
#                                     BSpace Home End PPage NPage IC DC; text with -l TEXT)
#   tmux_send_hex HEX...              send raw bytes, e.g. tmux_send_hex 1b 5b 41
#   tmux_capture [-e]                 the pane's text (with -e: colours as SGR sequences)
#   tmux_row N                        line N of the pane's text (from 1)
#   tmux_cells ROW COLUMN LENGTH      text and colours of cells of the pane ("╔══ fg=12 bg=0
#                                     blink=0"); PANE_CELLS is the pane_cells program
#   tmux_wait_for TEXT [SECONDS]      wait until the pane shows TEXT (a fixed string); on
#                                     timeout print the pane and return 1 (default 10 s)
#   tmux_wait_gone TEXT [SECONDS]     wait until the pane no longer shows TEXT
#   tmux_format FORMAT                a pane format, e.g. '#{alternate_on}' '#{cursor_flag}'
#   tmux_resize COLS ROWS             resize the window
#   tmux_stop                         kill the server and remove its socket file
#   tmux_new_server                   kill the server and choose a fresh socket for the next
#                                     tmux_start (the old server may still be ending)
#   fail MESSAGE                      print MESSAGE and the pane, exit 1
#   expect_cells ROW COLUMN LENGTH WANT
#                                     fail unless tmux_cells shows WANT
#   expect_terminal_restored DIR      fail unless the terminal is back on the normal screen with
#                                     the cursor shown and the modes of DIR/before in DIR/after
#                                     (after tmux_start_recorded, once the program has ended)
#   write_glimber_cfg FILE [LINE...]  write a GLIMBER.CFG of the sample installation (CR LF
#                                     lines), the LINEs after its eleven
#   run_in_workers COUNT FUNCTION ITEM...
#                                     call FUNCTION INDEX WORDS-OF-ITEM for every ITEM, in COUNT
#                                     parallel workers, and print all they print (worker by
#                                     worker; sort it); a function that starts a server sets
#                                     TMUX_SOCKET to one of its own first
#
# Example:
#   source tmux_lib.sh; tmux_require
#   tmux_start 80 25 "./prog; echo EXIT=\$?; sleep 600"
#   tmux_wait_for "READY" || fail "no start"; tmux_send Escape; tmux_wait_for "EXIT=0"

TMUX_SOCKET="${TMUX_SOCKET:-glim_e2e_$$_$RANDOM}"
TMUX_SESSION=main
export LC_ALL=C.UTF-8

_tmux() { tmux -u -f /dev/null -L "$TMUX_SOCKET" "$@"; }

program_at() {
  local path
  path=$(realpath -- "$2")
  [[ -x $path ]] || { echo "FAIL: no $3 program at $path" >&2; exit 1; }
  printf -v "$1" '%s' "$path"
}

tmux_require() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "FAIL: tmux is not installed; the end-to-end tests need it (apt-get install tmux)" >&2
    exit 1
  fi
}

# kill-server leaves the socket file behind, and so does a server that ends by itself.
tmux_stop() {
  _tmux kill-server >/dev/null 2>&1 || true
  rm -f -- "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$TMUX_SOCKET"
}

tmux_new_server() {
  tmux_stop
  TMUX_SOCKET="glim_e2e_$$_${RANDOM}_$RANDOM"
}

# The servers this shell started, and the work directory with the shell that made it: a
# worker's subshell ends its own servers but leaves the directory to its maker.
_TMUX_SOCKETS=()
_TMUX_WORK=""
_TMUX_WORK_OWNER=""
_tmux_on_exit() {
  local socket
  for socket in "${_TMUX_SOCKETS[@]}"; do TMUX_SOCKET=$socket tmux_stop; done
  [[ -n $_TMUX_WORK && $_TMUX_WORK_OWNER == "$BASHPID" ]] && rm -rf "$_TMUX_WORK"
  return 0
}

tmux_work_dir() {
  WORK=$(mktemp -d)
  _TMUX_WORK=$WORK
  _TMUX_WORK_OWNER=$BASHPID
  trap _tmux_on_exit EXIT
}

tmux_start() {
  local cols=$1 rows=$2 command=$3
  _TMUX_SOCKETS+=("$TMUX_SOCKET")
  trap _tmux_on_exit EXIT
  _tmux new-session -d -x "$cols" -y "$rows" -s "$TMUX_SESSION" \
    "export LC_ALL=C.UTF-8 TERM=${TMUX_TERM:-tmux-256color}; $command" || {
    echo "FAIL: cannot start tmux" >&2
    exit 1
  }
}

tmux_start_recorded() {
  local cols=$1 rows=$2 dir=$3 command=$4
  tmux_start "$cols" "$rows" \
    "stty -g > $dir/before; $command; echo EXIT=\$?; stty -g > $dir/after; exec sleep 600"
}

tmux_send() { _tmux send-keys -t "$TMUX_SESSION" "$@"; }
tmux_send_hex() { _tmux send-keys -t "$TMUX_SESSION" -H "$@"; }
tmux_capture() { _tmux capture-pane -p "$@" -t "$TMUX_SESSION"; }
tmux_row() { tmux_capture | sed -n "${1}p"; }
tmux_cells() { tmux_capture -e | "$PANE_CELLS" "$1" "$2" "$3"; }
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

expect_cells() {
  local got
  got=$(tmux_cells "$1" "$2" "$3")
  [[ $got == "$4" ]] || fail "cells at row $1 column $2: got '$got', want '$4'"
}

expect_terminal_restored() {
  local dir=$1
  [[ $(tmux_format '#{alternate_on}') == 0 ]] || fail "still on the alternate screen"
  [[ $(tmux_format '#{cursor_flag}') == 1 ]] || fail "the cursor is still hidden"
  for _ in $(seq 50); do [[ -s $dir/after ]] && break; sleep 0.05; done
  [[ $(cat "$dir/before") == $(cat "$dir/after") ]] ||
    fail "terminal modes not restored: before $(cat "$dir/before") after $(cat "$dir/after")"
}

write_glimber_cfg() {
  local file=$1
  shift
  printf '%s\r\n' GLIMBER.ANS GLIMBER.ASC 'C:\BBS\' GLIMBER.DAT "Today's GLIMBER:" 1136373740 \
    ' 1 ' ' 1 ' ' 0 ' ' 3 ' ' 1 ' "$@" > "$file"
}

run_in_workers() {
  local count=$1 function=$2 out w
  shift 2
  local items=("$@")
  out=$(mktemp -d)
  for ((w = 0; w < count; w++)); do
    (
      local i words
      for ((i = w; i < ${#items[@]}; i += count)); do
        read -r -a words <<< "${items[$i]}"
        "$function" "$i" "${words[@]}"
      done > "$out/$w"
    ) &
  done
  wait
  cat "$out"/*
  rm -rf "$out"
}
