#!/usr/bin/env bash
# Where the programs cannot work they say so in one line that starts with the program's name,
# end with status 2 and leave GLIMBER.CFG byte-identical: a terminal that cannot place the
# cursor (TERM=dumb), TERM unset or empty, a locale whose character set is neither UTF-8 nor
# plain C, and arguments conv45 does not take.
# --help and --version answer with or without a terminal. The C locale still works.
# Usage: refusals_e2e.sh PATH/TO/glimcfg PATH/TO/conv45
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
tmux_require
GLIMCFG=$(realpath -- "$1")
CONV45=$(realpath -- "$2")
tmux_work_dir
FAILED=0
problem() {
  echo "FAIL: $*" >&2
  FAILED=1
}

# A version-4 file: conv45 would convert it, glimcfg reads it as a broken version 5.
mkdir "$WORK/glimber"
printf '%s\r\n' GLIMBER.ANS GLIMBER.ASC 'C:\BBS\' "Today's GLIMBER:" 11363737 ' 1 ' ' 1 ' ' 0 ' \
  ' 3 ' ' 1 ' > "$WORK/glimber/GLIMBER.CFG"
cp "$WORK/glimber/GLIMBER.CFG" "$WORK/original.cfg"
unchanged() {
  cmp -s "$WORK/original.cfg" "$WORK/glimber/GLIMBER.CFG" || {
    problem "$1: GLIMBER.CFG was changed"
    cp "$WORK/original.cfg" "$WORK/glimber/GLIMBER.CFG"
  }
}

# Without a terminal: standard input from /dev/null, output to files.
# no_terminal NAME STATUS STDOUT-TEXT STDERR-TEXT PROGRAM ARGS...
no_terminal() {
  local name=$1 status=$2 out=$3 err=$4
  shift 4
  (cd "$WORK" && GLM="$WORK/glimber" "$@" < /dev/null > "$WORK/out" 2> "$WORK/err")
  local got=$?
  ((got == status)) || problem "$name: status $got, want $status"
  if [[ -n $out ]]; then
    grep -qF -- "$out" "$WORK/out" || problem "$name: no '$out' in: $(cat "$WORK/out")"
  else
    [[ ! -s $WORK/out ]] || problem "$name: printed: $(cat "$WORK/out")"
  fi
  if [[ -n $err ]]; then
    grep -qF -- "$err" "$WORK/err" || problem "$name: no '$err' in the errors: $(cat "$WORK/err")"
  else
    [[ ! -s $WORK/err ]] || problem "$name: errors: $(cat "$WORK/err")"
  fi
  unchanged "$name"
}
no_terminal "conv45 --help" 0 "Usage: conv45" "" "$CONV45" --help
no_terminal "conv45 -h" 0 "Usage: conv45" "" "$CONV45" -h
no_terminal "conv45 --version" 0 "conv45 (GLIMBER) 5.02" "" "$CONV45" --version
no_terminal "conv45 -V" 0 "License MIT" "" "$CONV45" -V
no_terminal "conv45 --vers" 0 "conv45 (GLIMBER) 5.02" "" "$CONV45" --vers
TRY="Try 'conv45 --help' for more information."
no_terminal "conv45 x" 2 "" "conv45: extra operand 'x'" "$CONV45" x
no_terminal "conv45 x (help line)" 2 "" "$TRY" "$CONV45" x
# As Debian's tools do, --help is answered before the operands are looked at.
no_terminal "conv45 --help x" 0 "Usage: conv45" "" "$CONV45" --help x
no_terminal "conv45 --force" 2 "" "conv45: unrecognized option '--force'" "$CONV45" --force
no_terminal "conv45 -f" 2 "" "conv45: invalid option -- 'f'" "$CONV45" -f
no_terminal "conv45 --help=x" 2 "" "conv45: option '--help' doesn't allow an argument" "$CONV45" --help=x
no_terminal "conv45 -" 2 "" "conv45: extra operand '-'" "$CONV45" -
no_terminal "conv45 empty argument" 2 "" "conv45: extra operand ''" "$CONV45" ""
no_terminal "glimcfg --help" 0 "Usage: glimcfg [M]" "" "$GLIMCFG" --help
no_terminal "glimcfg -h" 0 "Usage: glimcfg [M]" "" "$GLIMCFG" -h
no_terminal "glimcfg M --version" 0 "glimcfg (GLIMBER) 5.02" "" "$GLIMCFG" M --version
no_terminal "glimcfg -V" 0 "License MIT" "" "$GLIMCFG" -V
no_terminal "glimcfg without a terminal" 2 "" "needs a terminal" "$GLIMCFG"
no_terminal "glimcfg without a terminal (name)" 2 "" "glimcfg: needs a terminal" "$GLIMCFG"
# Every line of each help fits an 80-column terminal.
for prog in "$CONV45" "$GLIMCFG"; do
  wide=$("$prog" --help | awk 'length($0) >= 80')
  [[ -z $wide ]] || problem "${prog##*/} --help is wider than 79 columns: $wide"
done
# A help that cannot be written is a failure.
for prog in "$CONV45" "$GLIMCFG"; do
  name=${prog##*/}
  "$prog" --help > /dev/full 2> "$WORK/err"
  status=$?
  ((status == 1)) || problem "$name --help > /dev/full: status $status"
  grep -qx "$name: cannot write standard output: disk full (error 61)" "$WORK/err" ||
    problem "$name --help > /dev/full said: $(cat "$WORK/err")"
done

# On a terminal: each case runs in turn in one tmux pane and records its status and errors.
LATIN1=""
mkdir "$WORK/locales"
if command -v localedef > /dev/null &&
  localedef -i en_US -f ISO-8859-1 "$WORK/locales/en_US.ISO-8859-1" > /dev/null 2>&1 &&
  [[ $(LOCPATH="$WORK/locales" LC_ALL=en_US.ISO-8859-1 locale charmap 2> /dev/null) == ISO-8859-1 ]]; then
  LATIN1="LOCPATH=$WORK/locales LC_ALL=en_US.ISO-8859-1"
else
  echo "note: no ISO-8859-1 locale can be built here; only a Latin-1 locale that is not installed is tried"
fi
cat > "$WORK/cases.sh" <<CASES
run() {
  local name=\$1
  shift
  (cd "$WORK" && env GLM="$WORK/glimber" "\$@" 2> "$WORK/\$name.err" < /dev/tty)
  echo "\$name \$?" >> "$WORK/results"
}
for prog in glimcfg conv45; do
  [[ \$prog == glimcfg ]] && path="$GLIMCFG" || path="$CONV45"
  run \$prog.dumb TERM=dumb "\$path"
  run \$prog.term-unset env -u TERM "\$path"
  run \$prog.term-empty TERM= "\$path"
  run \$prog.latin1-absent LC_ALL=en_US.ISO-8859-1 "\$path"
  run \$prog.latin1-alias LANG=de_DE.latin1 LC_ALL= LC_CTYPE= "\$path"
  [[ -n "$LATIN1" ]] && run \$prog.latin1 $LATIN1 "\$path"
  run \$prog.help "\$path" --help
done
echo CASES DONE
CASES
tmux_start 80 25 "bash $WORK/cases.sh; exec sleep 600"
tmux_wait_for "CASES DONE" 30 || fail "the cases did not finish"

expect() {
  local name=$1 status=$2 text=$3 got lines
  got=$(awk -v n="$name" '$1 == n { print $2 }' "$WORK/results")
  [[ $got == "$status" ]] || problem "$name on a terminal: status '$got', want $status"
  lines=$(wc -l < "$WORK/$name.err")
  if [[ -n $text ]]; then
    ((lines == 1)) || problem "$name: $lines lines of errors: $(cat "$WORK/$name.err")"
    grep -qF -- "$text" "$WORK/$name.err" || problem "$name: no '$text' in: $(cat "$WORK/$name.err")"
  fi
}
for prog in glimcfg conv45; do
  expect $prog.dumb 2 "$prog: cannot use the terminal type \"dumb\": it cannot place the cursor"
  expect $prog.term-unset 2 "$prog: TERM is not set"
  expect $prog.term-empty 2 "$prog: TERM is not set"
  for locale in latin1-absent latin1-alias ${LATIN1:+latin1}; do
    expect $prog.$locale 2 \
      "$prog: needs a UTF-8 terminal; run it with LC_ALL=C.UTF-8 in a UTF-8 terminal"
  done
  expect $prog.help 0 ""
done
grep -q 'Usage: conv45' <(tmux_capture) || problem "conv45 --help printed no usage on the terminal"
unchanged "the terminal cases"

# The plain C locale goes on as today: the main screen in its glyphs, Esc ends it.
mkdir "$WORK/c"
write_glimber_cfg "$WORK/c/GLIMBER.CFG"
tmux_new_server
tmux_start 80 25 "cd $WORK && LC_ALL=C GLM=$WORK/c $GLIMCFG; echo EXIT=\$?; exec sleep 600"
tmux_wait_for "PRESENT CONFIGURATION" || fail "glimcfg in the C locale did not start"
[[ $(tmux_row 2) == " ╔═══"* ]] || fail "the frame is not drawn in the C locale: '$(tmux_row 2)'"
tmux_send Escape
tmux_wait_for "EXIT=0" 10 || fail "glimcfg in the C locale did not end on Esc"

((FAILED == 0)) || exit 1
echo "PASS"
