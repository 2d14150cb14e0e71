#!/usr/bin/env bash
# The login-message script, run as root as pam_motd runs it, over boards in a scratch
# /etc/glimber: it shows a board's bulletin of the day as the board's owner, and never the text of
# a root-only file that the owner links the database or the bulletin to; it skips a board owned by
# root, a board that does not ask, a DOS-style GLM; it is silent when glimber is gone; no escape
# sequence reaches its output.
# Usage: motd.sh GLIMBER 50-glimber EXAMPLES_DIR
set -u
glimber=$1 script=$2 examples=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the login message runs as root, and so must its test"
  exit 77
fi
status=0
"$glimber" --cat --color=never >/dev/null 2>&1 </dev/null || status=$?
if [ $status -eq 2 ]; then
  echo "SKIPPED: this glimber has no --cat (a usage error), which the login message runs"
  exit 77
fi
owner=nobody
if ! getent passwd "$owner" >/dev/null; then
  echo "SKIPPED: there is no user $owner to own the board"
  exit 77
fi
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir -p "$scratch/etc" "$scratch/board" "$scratch/rootboard"
cp "$examples"/GLIMBER.* "$scratch/board/"
cp "$examples"/GLIMBER.* "$scratch/rootboard/"
chown -R "$owner:" "$scratch/board"
# The root-only file, in the database format, so that a reader would take it for a message.
printf '@@001\r\nROOT-ONLY SECRET LINE\r\n' >"$scratch/secret"
chmod 600 "$scratch/secret"
# Today's bulletins, written by their owners.
runuser -u "$owner" -- env GLM="$scratch/board" "$glimber" >/dev/null || fail "the board's run failed"
env GLM="$scratch/rootboard" "$glimber" >/dev/null || fail "the root board's run failed"
today=$(sed -n 3p "$scratch/board/GLIMMON.BBS" | tr -d '\r' | sed 's/^ *//;s/ *$//')

cat >"$scratch/etc/board.conf" <<CONF
# The owner's board, quoted as systemd reads it.
GLM="$scratch/board"
GLIMBER_MOTD=yes
CONF
printf 'GLM=%s\nGLIMBER_MOTD=yes\n' "$scratch/rootboard" >"$scratch/etc/root.conf"
printf 'GLM=%s\n' "$scratch/board" >"$scratch/etc/quiet.conf.disabled"
printf "GLM='C:\\\\BOARD'\nGLM_DRIVE_C=%s\nGLIMBER_MOTD=yes\n" "$scratch" >"$scratch/etc/dos.conf"

motd() { sh "$script" "$scratch/etc" "$glimber" 2>&1; }
out=$(motd)
[ $? -eq 0 ] || fail "the script failed"
[ -n "$today" ] && grep -qF -- "$today" <<<"$out" || fail "today's bulletin is not shown: [$out]"
[ "$(grep -cF -- "$today" <<<"$out")" -eq 1 ] || fail "a board other than the owner's was shown: [$out]"
grep -q $'\e' <<<"$out" && fail "an escape sequence reached the login message"

# The owner links the database, then the bulletin, to the root-only file.
ln -sf "$scratch/secret" "$scratch/board/GLIMBER.DAT"
out=$(motd) || fail "the script failed over a linked database"
grep -q SECRET <<<"$out" && fail "the root-only file reached the login message: [$out]"
ln -sf "$scratch/secret" "$scratch/board/GLIMMON.BBS"
out=$(motd) || fail "the script failed over a linked bulletin"
grep -q SECRET <<<"$out" && fail "the root-only bulletin reached the login message: [$out]"
[ -z "$out" ] || fail "an unreadable bulletin was not silent: [$out]"

# glimber gone: silent, status 0.
out=$(sh "$script" "$scratch/etc" "$scratch/no-glimber" 2>&1) || fail "the script failed without glimber"
[ -z "$out" ] || fail "the script was not silent without glimber: [$out]"

[ $failed -eq 0 ] && echo PASS
exit $failed
