#!/usr/bin/env bash
# Fault test: command 9 of the real editor in tmux, with the files it may write limited to N
# bytes (fault_fsize: RLIMIT_FSIZE with SIGXFSZ ignored, so writes fail with EFBIG), for several
# N below the database's size and in both orders. The editor must end in its general error
# report with status 1, the database must be complete and unchanged, and no work file or new
# database file may be left. A limit above the size is the control: command 9 then succeeds, and
# the Esc that ends the editor keeps the pending count in its recovery file GLIMCFG-1.
# Usage: fault_fsize.sh PATH/TO/glimcfg PATH/TO/fault_db PATH/TO/fault_fsize [WORKERS]
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
GLIMCFG=$(realpath -- "$1")
DB=$(realpath -- "$2")
FSIZE=$(realpath -- "$3")
GLIMBER=$(realpath -- "$4")
CONV45=$(realpath -- "$5")
WORKERS=${6:-4}

tmux_work_dir

# glimber: a limit of 0 fails the first write; 1 MB is the control.
mkdir "$WORK/g"
cp "$HERE/../../examples/"* "$WORK/g/"
cp -r "$WORK/g" "$WORK/g.orig"
for blocks in 0 1024; do
  # The limit also holds for files on standard error, so that goes through a pipe.
  status=0
  (ulimit -f "$blocks" && cd "$WORK/g" && GLM="$WORK/g" exec "$GLIMBER" 2>&1 > /dev/null) |
    cat > "$WORK/g.err" || true
  status=${PIPESTATUS[0]}
  leftovers=$(ls -A "$WORK/g" | grep -v -E '^(GLIMBER\.CFG|GLIMBER\.DAT|GLIMCLR\.BBS|GLIMMON\.BBS)$')
  if ((blocks < 1024)); then
    [[ $status == 1 ]] || { echo "FAIL: glimber under ulimit -f $blocks: status $status"; exit 1; }
    grep -q '^glimber: cannot write .*: disk full (error 61)$' "$WORK/g.err" ||
      { echo "FAIL: glimber under ulimit -f $blocks said: $(cat "$WORK/g.err")"; exit 1; }
    diff -r "$WORK/g" "$WORK/g.orig" > /dev/null ||
      { echo "FAIL: glimber under ulimit -f $blocks changed the installation"; exit 1; }
  else
    [[ $status == 0 && -s $WORK/g/GLIMCLR.BBS ]] ||
      { echo "FAIL: glimber under ulimit -f $blocks: status $status: $(cat "$WORK/g.err")"; exit 1; }
  fi
  [[ -z $leftovers ]] || { echo "FAIL: glimber under ulimit -f $blocks left $leftovers"; exit 1; }
done

# conv45 without a terminal: a version-4 file, and no byte may be written.
mkdir "$WORK/c"
printf '%s\r\n' GLIMBER.ANS GLIMBER.ASC 'C:\BBS\' "Today's GLIMBER:" 11363737 ' 1 ' ' 1 ' ' 0 ' \
  ' 3 ' ' 1 ' > "$WORK/c/GLIMBER.CFG"
cp "$WORK/c/GLIMBER.CFG" "$WORK/c.orig"
(ulimit -f 0 && cd "$WORK/c" && GLM="$WORK/c" exec "$CONV45" 2>&1) < /dev/null |
  cat > "$WORK/c.out" || true
status=${PIPESTATUS[0]}
[[ $status == 1 ]] || { echo "FAIL: conv45 under ulimit -f 0: status $status: $(cat "$WORK/c.out")"; exit 1; }
cmp -s "$WORK/c/GLIMBER.CFG" "$WORK/c.orig" || { echo "FAIL: conv45 changed GLIMBER.CFG"; exit 1; }
[[ $(ls -A "$WORK/c") == GLIMBER.CFG ]] || { echo "FAIL: conv45 left $(ls -A "$WORK/c")"; exit 1; }
echo "glimber and conv45 under ulimit -f: reported, nothing changed"

"$DB" make "$WORK/original.dat" 400 6000 11 || { echo "FAIL: no database made"; exit 1; }
SIZE=$(stat -c %s "$WORK/original.dat")
write_glimber_cfg "$WORK/GLIMBER.CFG"

runs=()
for limit in 0 1 4095 65536 65537 $((SIZE / 3)) $((SIZE * 9 / 10)) $((SIZE + 4096)); do
  runs+=("n $limit" "y $limit")
done
# The shell's own limit of one 1 KB block, SIGXFSZ as the shell leaves it: glimcfg ignores it.
runs+=("n u1" "y u1")

# One limited run; prints "order limit outcome".
limited_run() {
  local index=$1 order=$2 limit=$3 dir=$WORK/r$1
  TMUX_SOCKET=glim_fsize_$$_$index
  mkdir "$dir" && cp "$WORK/GLIMBER.CFG" "$dir/" && cp "$WORK/original.dat" "$dir/GLIMBER.DAT"
  local limited="$FSIZE $limit $GLIMCFG"
  [[ $limit == u* ]] && limited="bash -c 'ulimit -f ${limit#u} && exec $GLIMCFG'"
  tmux_start 80 25 "cd $dir && GLM=$dir $limited; echo EXIT=\$?; exec sleep 600"
  local outcome
  if ! tmux_wait_for "PRESENT CONFIGURATION" 20 >/dev/null 2>&1; then
    outcome=ERROR_no_main_screen
  else
    tmux_send 9
    tmux_wait_for "Random Sort" 20 >/dev/null 2>&1 || outcome=ERROR_no_question
    tmux_send "$order"
    local deadline=$((SECONDS + 30))
    while [[ -z ${outcome:-} ]] && ((SECONDS < deadline)); do
      local pane
      pane=$(tmux_capture)
      if [[ $pane == *"EXIT="* ]]; then
        local status=${pane##*EXIT=}
        status=${status%%[!0-9]*}
        if [[ $pane == *"GLIMCFG has incurred an undefined error!"* && $status == 1 ]]; then
          outcome=error_report
        else
          outcome="ERROR_ended_with_status_${status}_without_the_report"
        fi
      elif [[ $pane == *"PROPOSED CONFIGURATION"* ]]; then
        outcome=done
        tmux_send Escape
      fi
      [[ -z ${outcome:-} ]] && sleep 0.05
    done
    [[ -n ${outcome:-} ]] || outcome=ERROR_no_end
    # Esc keeps the pending count in glimcfg's recovery file: the files are listed once it ended.
    [[ $outcome == done ]] && { tmux_wait_for "EXIT=0" 20 >/dev/null 2>&1 || outcome=ERROR_no_exit; }
  fi
  local result leftovers
  result=$("$DB" check "$WORK/original.dat" "$dir/GLIMBER.DAT" | tr ' ' _)
  leftovers=$(cd "$dir" && ls -A | grep -v -E '^(GLIMBER\.CFG|GLIMBER\.DAT)$' | tr '\n' ,)
  tmux_stop
  echo "$order $limit $outcome $result ${leftovers:-no_files_left}"
  rm -rf "$dir"
}

started=$SECONDS
run_in_workers "$WORKERS" limited_run "${runs[@]}" | sort -k2n -k1 > "$WORK/all"
echo "database: $SIZE bytes; ${#runs[@]} limited runs in $((SECONDS - started)) s"
cat "$WORK/all"
bad=0
while read -r order limit outcome result leftovers; do
  if [[ $limit == u* ]] || ((limit < SIZE)); then
    [[ $outcome == error_report && $result == old && $leftovers == no_files_left ]] || bad=$((bad + 1))
  else
    # A count that is done keeps the database as it was for glimber --undo.
    [[ $outcome == done && ($result == renumbered || $result == reordered) &&
      $leftovers == GLIMBER.UND,GLIMCFG-1,UNDO1.DAT, ]] || bad=$((bad + 1))
  fi
done < "$WORK/all"
lines=$(wc -l < "$WORK/all")
if ((bad > 0 || lines != ${#runs[@]})); then
  echo "FAIL: $bad bad runs, $lines of ${#runs[@]} reported"
  exit 1
fi
echo "PASS"
