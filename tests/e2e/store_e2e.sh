#!/usr/bin/env bash
# The database kept from the shell with the real glimber, as an operator does it: --init, --check,
# --add from standard input and from a DOS file, --import of a fortune file, --list, --export and
# --import --replace of the export (the same bytes back), --remove and nextMessage, and the
# refusals, which change no file. The files are checked byte for byte; --list and --export on a
# terminal (a pty from script) send it no control byte.
# Usage: store_e2e.sh PATH/TO/glimber
set -u
HERE=$(cd "${0%/*}" && pwd)
source "$HERE/tmux_lib.sh"
command -v script > /dev/null || { echo "FAIL: script (util-linux) is not installed" >&2; exit 1; }
GLIMBER=$(realpath -- "$1")
tmux_work_dir
INST=$WORK/bbs
mkdir "$INST"
FAILED=0
problem() {
  echo "FAIL: $*" >&2
  FAILED=1
}

# The sample installation's GLIMBER.CFG with messageCount COUNT and nextMessage NEXT.
cfg() {
  printf '%s\r\n' GLIMCLR.BBS GLIMMON.BBS '' GLIMBER.DAT "Today's GLIMBER" 1136373740 ' 1 ' ' 1 ' \
    ' 0 ' " $1 " " $2 "
}
GREETING=$'@@001\r\nWelcome! This board has a new bulletin for you every day.\r\nPull up a chair, read what is new and say hello in the chat.\r\n'

# want FILE BYTES: FILE holds exactly BYTES.
want() {
  printf '%s' "$2" > "$WORK/want"
  cmp -s "$WORK/want" "$1" || problem "$STEP: $(basename "$1") is not as wanted:
$(od -c "$1" | head -20)"
}

# step NAME STATUS STDIN OUT-TEXT ERR-TEXT ARGS...
# Runs glimber ARGS with GLM set (to GLM_OF_STEP when set) and STDIN (a file; "open": a pipe that
# never ends, so that a step that reads it hangs) and checks its status and that stdout and stderr hold the texts (empty:
# nothing). A step that fails changes no file of the installation.
step() {
  STEP=$1
  local status=$2 input=$3 out=$4 err=$5
  shift 5
  rm -rf "$WORK/before" && cp -a "$INST" "$WORK/before"
  local got
  [[ $input == open ]] && input=$WORK/fifo
  (cd "$WORK" && GLM="${GLM_OF_STEP:-$INST}" timeout 15 "$GLIMBER" "$@" < "$input" > "$WORK/out" \
    2> "$WORK/err")
  got=$?
  ((got == status)) || problem "$STEP: status $got, want $status; $(cat "$WORK/err")"
  local stream text
  for stream in out err; do
    [[ $stream == out ]] && text=$out || text=$err
    if [[ -n $text ]]; then
      grep -qF -- "$text" "$WORK/$stream" || problem "$STEP: no '$text' in $stream: $(cat "$WORK/$stream")"
    elif [[ -s $WORK/$stream ]]; then
      problem "$STEP: $stream: $(cat "$WORK/$stream")"
    fi
  done
  if ((status != 0)); then
    diff -r "$WORK/before" "$INST" > /dev/null || problem "$STEP: the installation was changed"
  fi
}

printf 'Café — “quotes”\n' > "$WORK/cafe.txt"
printf 'Gr\x81\xe1e aus \x8e\r\nline two\r\n\x1a' > "$WORK/dos.txt"
printf 'A backup you have never restored\nis only a hope.\n%%\n\tindented ½\n%%\n%%\n  \n%%\nLast words…\n' \
  > "$WORK/fortunes"
printf 'Party \xf0\x9f\x8e\x89 time\n' > "$WORK/emoji.txt"
printf 'Café\nna\xefve\n' > "$WORK/mixed.txt"
printf 'one\n%%\ntwo\n' > "$WORK/two"
for ((i = 0; i < 1000; i++)); do echo "fortune $i"; echo %; done > "$WORK/thousand"
mkfifo "$WORK/fifo"
exec 3<> "$WORK/fifo"

step "--list without GLIMBER.CFG" 1 /dev/null "" "or make a new installation with glimber --init" --list
GLM_OF_STEP=$WORK/none step "--init without the directory" 1 /dev/null "" "does not exist" --init
[[ ! -e $WORK/none ]] || problem "--init made the directory"
step "--init" 0 /dev/null "glimber --add FILE" "" --init
want "$INST/GLIMBER.CFG" "$(cfg 1 1)"$'\n'
want "$INST/GLIMBER.DAT" "$GREETING"
step "--init again" 1 /dev/null "" "GLIMBER.CFG already exists" --init
step "--check of the new installation" 0 /dev/null "ready for tonight's run" "" --check

step "--add from standard input" 0 "$WORK/cafe.txt" "added message 002" "" --add
step "--add of a DOS file" 0 /dev/null "added message 003" "" --add "$WORK/dos.txt"
step "--import of a fortune file" 0 /dev/null "added messages 004 to 006" "" --import "$WORK/fortunes"
DATABASE="$GREETING"$'@@002\r\nCaf\x82 -- "quotes"\r\n@@003\r\nGr\x81\xe1e aus \x8e\r\nline two\r\n'
DATABASE+=$'@@004\r\nA backup you have never restored\r\nis only a hope.\r\n'
DATABASE+=$'@@005\r\n        indented \xab\r\n@@006\r\nLast words...\r\n'
want "$INST/GLIMBER.DAT" "$DATABASE"
want "$INST/GLIMBER.CFG" "$(cfg 6 1)"$'\n'
step "--list" 0 /dev/null "003  Grüße aus Ä" "" --list
grep -qxF "005          indented ½" "$WORK/out" || problem "--list: $(cat "$WORK/out")"

step "--export" 0 /dev/null "@@006" "" --export
EXPORTED=$'@@001\nWelcome! This board has a new bulletin for you every day.\nPull up a chair, read what is new and say hello in the chat.\n'
EXPORTED+=$'@@002\nCafé -- "quotes"\n@@003\nGrüße aus Ä\nline two\n@@004\nA backup you have never restored\nis only a hope.\n'
EXPORTED+=$'@@005\n        indented ½\n@@006\nLast words...\n'
want "$WORK/out" "$EXPORTED"
cp "$WORK/out" "$WORK/m.txt"
step "--import --replace of the export" 0 /dev/null "replaced 6 messages with 6 (glimber --undo puts them back)" "" --import --replace "$WORK/m.txt"
want "$INST/GLIMBER.DAT" "$DATABASE"

# nextMessage: the run writes message 1 and moves on to 2; taking out 2 keeps it at the message
# after; taking out one ahead moves it down with its message; taking out the last one it points
# at wraps to 1.
step "tonight's run" 0 /dev/null "next #002" ""
step "--remove of the next message" 0 /dev/null "the next is #002" "" --remove 2
want "$INST/GLIMBER.CFG" "$(cfg 5 2)"$'\n'
step "--remove of one ahead of the next" 0 /dev/null "the next is #001" "" --remove=1
want "$INST/GLIMBER.DAT" $'@@001\r\nGr\x81\xe1e aus \x8e\r\nline two\r\n@@002\r\nA backup you have never restored\r\nis only a hope.\r\n@@003\r\n        indented \xab\r\n@@004\r\nLast words...\r\n'
cfg 4 4 > "$INST/GLIMBER.CFG"
step "--remove of the last, the next message" 0 /dev/null "the next is #001" "" --remove 4
want "$INST/GLIMBER.CFG" "$(cfg 3 1)"$'\n'
step "--remove of a message that is not there" 1 /dev/null "" "there is no message 4" --remove 4
step "--remove 0" 2 /dev/null "" "invalid argument '0' for '--remove'" --remove 0

# Refusals: nothing is written, and what was typed is not waited for when the database is refused.
step "an emoji" 1 /dev/null "" 'emoji.txt:1:7: "🎉" (U+1F389) has no CP437 form' --add "$WORK/emoji.txt"
step "UTF-8 and a stray byte" 1 /dev/null "" "mixed.txt:2:3: a byte that is not UTF-8" --import "$WORK/mixed.txt"
step "a wrong --encoding" 2 /dev/null "" "invalid argument 'klingon' for '--encoding'" --add --encoding=klingon
step "more than 999 messages" 1 /dev/null "" "more than 999" --import "$WORK/thousand"
step "--encoding=cp437" 0 /dev/null "added message 004" "" --add --encoding=cp437 "$WORK/mixed.txt"
printf '@@001\r\none\r\n@@003\r\nthree\r\n' > "$INST/GLIMBER.DAT"
cfg 2 1 > "$INST/GLIMBER.CFG"
for args in "--add" "--import $WORK/two" "--remove 1"; do
  # shellcheck disable=SC2086
  step "$args on a database numbered wrong" 1 open "" "does not read @@002: count the messages with command 9 of glimcfg" $args
done
step "--import --replace of a database numbered wrong" 0 /dev/null "replaced 2 messages with 2" "" --import --replace "$WORK/two"
want "$INST/GLIMBER.DAT" $'@@001\r\none\r\n@@002\r\ntwo\r\n'

# On a terminal the database's control bytes show as glyphs: ESC, Ctrl-A, DEL, CSI (0x9B is a
# glyph in CP437, U+00A2).
printf '@@001\r\n\x1b[2J\x01\x7f\x9b\r\n' > "$INST/GLIMBER.DAT"
cfg 1 1 > "$INST/GLIMBER.CFG"
for args in "--export" "--list --color=never"; do
  STEP="$args on a terminal"
  (cd "$WORK" && GLM="$INST" script -qec "$GLIMBER $args" "$WORK/typescript" < /dev/null > /dev/null)
  grep -qF "←[2J☺⌂¢" "$WORK/typescript" || problem "$STEP: no glyphs: $(od -c "$WORK/typescript")"
  LC_ALL=C grep -q $'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]\|\xc2[\x80-\x9f]' "$WORK/typescript" &&
    problem "$STEP: a control byte reached the terminal: $(od -c "$WORK/typescript")"
done
step "--remove of the only message" 1 /dev/null "" "is the only one" --remove 1

((FAILED == 0)) && echo PASS
exit $FAILED
