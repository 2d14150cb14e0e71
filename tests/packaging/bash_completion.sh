#!/usr/bin/env bash
# The bash completion offers exactly the long options that glimber --help names, and a value
# only where glimber takes one: --color's WHEN after "=" alone, as getopt_long reads it.
# Usage: bash_completion.sh PATH/TO/glimber PATH/TO/glimber.bash-completion
set -u
glimber=$1
completion=$2
library=/usr/share/bash-completion/bash_completion
if [[ ! -r $library ]]; then
  echo "note: bash-completion is not installed here"
  exit 77
fi
source "$library"
source "$completion"
failed=0

# The words bash would offer for the command line "$@", the last word being completed; an
# option offered with its "=" (--color=) is named without it.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _glimber glimber "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2> /dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sed 's/=$//' | sort
}
expect() {
  local want=$1 got
  shift
  got=$(offered "$@")
  [[ $got == "$want" ]] || {
    echo "FAIL: glimber ${*:2}: offered [$(echo $got)], want [$(echo $want)]"
    failed=1
  }
}

options=$("$glimber" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
expect "$options" glimber --
expect "$(printf '%s\n' $options -h -V -n | sort)" glimber -
expect "$(printf '%s\n' always auto never)" glimber --show --color=
expect "$(printf '%s\n' cp437 utf-8)" glimber --add --encoding ''
expect "" glimber --show ''
expect --color glimber --show --col
# A FILE, after "=" as well as as the next word.
cd "$(mktemp -d)" && touch note.txt && trap 'rm -rf "$PWD"' EXIT
expect note.txt glimber --add ''
expect note.txt glimber --add=
expect note.txt glimber --import=
expect note.txt glimber --import ''
expect note.txt glimber --import a.txt ''
expect note.txt glimber --import=a.txt ''
# "--color auto" is an operand to glimber, so no WHEN is offered as a word of its own.
[[ $(offered glimber --show --color '') != *auto* ]] || {
  echo "FAIL: glimber --show --color: WHEN offered as a word of its own"
  failed=1
}
((failed == 0)) && echo PASS
