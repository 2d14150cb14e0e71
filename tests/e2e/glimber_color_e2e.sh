#!/usr/bin/env bash
# glimber --show on a real terminal: --color=auto colours it, NO_COLOR (not empty) and
# --color=never do not, NO_COLOR empty counts as unset. The pane's cells are read with their
# colours (tmux capture-pane -e), so a colour shows as an SGR sequence there.
# Usage: glimber_color_e2e.sh PATH/TO/glimber PATH/TO/examples
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
GLIMBER=$(realpath -- "$1")
EXAMPLES=$(realpath -- "$2")
tmux_work_dir
cp "$EXAMPLES"/* "$WORK/"
FAILED=0

# show NAME WANT-COLOUR ENVIRONMENT... -- ARGS...
show() {
  local name=$1 want=$2
  shift 2
  local env=()
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  tmux_new_server
  tmux_start 80 25 "env ${env[*]} GLM=$WORK $GLIMBER --show $*; echo SHOWN; exec sleep 600"
  tmux_wait_for SHOWN 10 > /dev/null || { echo "FAIL: $name: no end"; FAILED=1; return; }
  local coloured=no
  tmux_capture -e | grep -q $'\x1b\[[0-9;]*3[0-7]' && coloured=yes
  [[ $coloured == "$want" ]] || { echo "FAIL: $name: coloured=$coloured, want $want"; FAILED=1; }
  tmux_capture | grep -q "GLIMBER" || { echo "FAIL: $name: no bulletin shown"; FAILED=1; }
}

show "auto on a terminal" yes -u NO_COLOR --
show "NO_COLOR=1" no NO_COLOR=1 --
show "NO_COLOR empty" yes NO_COLOR= --
show "--color=never" no -u NO_COLOR -- --color=never
show "--color=always with NO_COLOR" yes NO_COLOR=1 -- --color=always
((FAILED == 0)) && echo PASS
exit $FAILED
