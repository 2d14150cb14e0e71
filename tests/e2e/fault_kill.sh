#!/usr/bin/env bash
# Fault test: the real editor runs command 9 in tmux on a database of some megabytes and is
# killed with SIGKILL at many moments of it, in both orders: a number of milliseconds after the
# answer, while the work file (plain order) or the new database file grows, while the random
# order reads the database, and just after a file has gone.
# After every kill the database under its name must be complete: the old content, or the new
# one with every message body exactly once (fault_db check). Some kill points then run command
# 9 again to show that the installation still works.
# Usage: fault_kill.sh PATH/TO/glimcfg PATH/TO/fault_db [WORKERS]
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
GLIMCFG=$(realpath -- "$1")
DB=$(realpath -- "$2")
WORKERS=${3:-3}
MESSAGES=${FAULT_MESSAGES:-700}
BODY=${FAULT_BODY:-6000}

tmux_work_dir
"$DB" make "$WORK/original.dat" "$MESSAGES" "$BODY" 7 || { echo "FAIL: no database made"; exit 1; }
SIZE=$(stat -c %s "$WORK/original.dat")
write_glimber_cfg "$WORK/GLIMBER.CFG"

# The kill points: order (n plain, y random) and moment.
points=()
for ((ms = 0; ms <= 60; ms += 2)); do points+=("n ms:$ms" "y ms:$ms"); done
for pct in 1 5 15 30 45 60 75 90 99; do
  points+=("n work:$((SIZE * pct / 100))" "y read:$((SIZE * pct / 100))" "y new:$((SIZE * pct / 100))")
done
points+=("n gone:TEMP.DAT" "y gone:.GLIMBER.DAT.new" "y gone:TEMP.DAT")

# One kill point in its own directory and tmux server; prints "order moment saw result".
kill_point() {
  local index=$1 order=$2 moment=$3 dir=$WORK/p$1
  TMUX_SOCKET=glim_fault_$$_$index
  mkdir "$dir" && cp "$WORK/GLIMBER.CFG" "$dir/" && cp "$WORK/original.dat" "$dir/GLIMBER.DAT"
  tmux_start 80 25 "echo \$\$ > $dir/pid; cd $dir && GLM=$dir exec $GLIMCFG"
  tmux_wait_for "PRESENT CONFIGURATION" 20 >/dev/null 2>&1 || { echo "$order $moment ERROR no main screen"; return; }
  tmux_send 9
  tmux_wait_for "Random Sort" 20 >/dev/null 2>&1 || { echo "$order $moment ERROR no question"; return; }
  "$DB" killat "$(cat "$dir/pid")" "$dir" "$moment" > "$dir/saw" &
  local killer=$!
  tmux_send "$order"
  wait "$killer"
  local saw result
  saw=$(tr ' ' _ < "$dir/saw")
  result=$("$DB" check "$WORK/original.dat" "$dir/GLIMBER.DAT" | tr ' ' _)
  # Every third point: the editor runs command 9 again on what the kill left.
  if ((index % 3 == 0)) && [[ $result != INCOMPLETE* ]]; then
    tmux_stop
    TMUX_SOCKET=glim_fault_$$_${index}_again
    tmux_start 80 25 "cd $dir && GLM=$dir exec $GLIMCFG"
    if tmux_wait_for "PRESENT CONFIGURATION" 20 >/dev/null 2>&1 && tmux_send 9 &&
      tmux_wait_for "Random Sort" 20 >/dev/null 2>&1 && tmux_send "$order" &&
      tmux_wait_for "PROPOSED CONFIGURATION" 60 >/dev/null 2>&1; then
      local again
      again=$("$DB" check "$WORK/original.dat" "$dir/GLIMBER.DAT" | tr ' ' _)
      [[ $again == renumbered || $again == reordered ]] || result="INCOMPLETE_after_rerun:$again"
      [[ -e $dir/TEMP.DAT ]] && result="INCOMPLETE_TEMP.DAT_left_after_rerun"
      result+="+rerun"
    else
      result="ERROR_rerun_failed"
    fi
  fi
  tmux_stop
  echo "$order $moment $saw $result"
  rm -rf "$dir"
}

started=$SECONDS
run_in_workers "$WORKERS" kill_point "${points[@]}" | sort > "$WORK/all"
echo "database: $MESSAGES messages, $SIZE bytes; ${#points[@]} kill points in $((SECONDS - started)) s"
[[ -n ${FAULT_VERBOSE:-} ]] && cat "$WORK/all"
awk '{ print $1, $4 }' "$WORK/all" | sed 's/+rerun//' | sort | uniq -c
failures=$(grep -c -E 'INCOMPLETE|ERROR' "$WORK/all")
lines=$(wc -l < "$WORK/all")
if ((failures > 0 || lines != ${#points[@]})); then
  grep -E 'INCOMPLETE|ERROR' "$WORK/all"
  echo "FAIL: $failures bad kill points, $lines of ${#points[@]} reported"
  exit 1
fi
echo "PASS"
