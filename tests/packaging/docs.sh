#!/usr/bin/env bash
# The README's lines fit 100 columns; each man page parses without a mandoc warning (its date
# included), and renders within 80 columns. Where mandoc is missing, man(1) renders them.
# Usage: docs.sh README.md PAGE.1...
set -u
readme=$1
shift
failed=0
export LC_ALL=C.UTF-8
wide=$(perl -CSD -ne 'chomp; print "$ARGV:$.: ", length, " columns\n" if length > 100' "$readme")
[ -z "$wide" ] || { echo "FAIL: README lines over 100 columns:"; echo "$wide"; failed=1; }
if command -v mandoc >/dev/null; then
  render() { mandoc -T utf8 "$1"; }
  for page in "$@"; do
    lint=$(mandoc -T lint -W warning "$page" 2>&1) || { echo "FAIL: mandoc -T lint: $lint"; failed=1; }
  done
elif command -v man >/dev/null; then
  echo "note: mandoc is not installed (apt-get install mandoc): the pages are not linted"
  render() { MANWIDTH=80 man -l "$1" 2>/dev/null; }
else
  echo "SKIPPED: neither mandoc nor man is installed to render the man pages"
  [ $failed -eq 0 ] && exit 77
  exit $failed
fi
for page in "$@"; do
  width=$(render "$page" | col -b | wc -L)
  [ "$width" -le 80 ] || { echo "FAIL: $page renders $width columns wide"; failed=1; }
done
[ $failed -eq 0 ] && echo PASS
exit $failed
