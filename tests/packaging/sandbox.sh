#!/usr/bin/env bash
# The ExecStart of glimber@.service under an emulation of the unit's file-system sandbox, made
# with bubblewrap: / read-only, a private /tmp, an empty /home and /root, a minimal /dev, no
# network, and only the unit's ReadWritePaths= writable, as uid 65534 with no capability and no
# new privileges, with the unit's umask. It writes the bulletins of the sample board.conf's
# installation (under the ReadWritePaths), and fails cleanly, with one line naming the drop-in
# and nothing changed, when the installation lies outside them.
# Usage: sandbox.sh GLIMBER UNIT BOARD.conf EXAMPLES_DIR
#   GLIMBER stands for the program of the unit's ExecStart (UNIT may be the .in template).
set -u
glimber=$1 unit=$2 conf=$3 examples=$4
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: the sandbox emulation needs root (to mount it, and to run as uid 65534)"
  exit 77
fi
if ! command -v bwrap >/dev/null; then
  echo "SKIPPED: bubblewrap is not installed (apt-get install bubblewrap; packaging/check_deb.sh installs it)"
  exit 77
fi
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# What the unit runs and may write, as the unit file says.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[[ $exec_start =~ /glimber$ ]] || fail "ExecStart is not glimber alone: $exec_start"
read -r -a writable <<<"$(sed -n 's/^ReadWritePaths=[-+]*//p' "$unit" | tr '\n' ' ')"
[ "${writable[*]}" = /srv/bbs ] || fail "ReadWritePaths is not /srv/bbs: ${writable[*]}"
umask_value=$(sed -n 's/^UMask=//p' "$unit")
glm=$(sed -n 's/^GLM=//p' "$conf")
[[ $glm == /srv/bbs/* ]] || fail "the sample board.conf's GLM is not under /srv/bbs: $glm"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
mkdir -p "$scratch/rw${glm#/srv/bbs}" "$scratch/outside/board"
cp "$examples"/GLIMBER.* "$scratch/rw${glm#/srv/bbs}/"
cp "$examples"/GLIMBER.* "$scratch/outside/board/"
chown -R 65534:65534 "$scratch/rw" "$scratch/outside"
# The outside installation is mounted where the host has an empty directory of its own.
elsewhere=/mnt
[ -d $elsewhere ] || elsewhere=/opt

# The unit's sandbox around "$@", as uid 65534.
sandboxed() {
  local mounts=()
  for path in "${writable[@]}"; do
    mounts+=(--tmpfs "$(dirname "$path")" --dir "$path" --bind "$scratch/rw" "$path"
             --remount-ro "$(dirname "$path")")
  done
  (umask "${umask_value:-0022}"
   bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /tmp --tmpfs /home --tmpfs /root \
     --ro-bind "$glimber" /tmp/glimber "${mounts[@]}" --ro-bind "$scratch/outside" "$elsewhere" \
     --unshare-ipc --unshare-pid --unshare-net --unshare-uts --die-with-parent \
     setpriv --reuid=65534 --regid=65534 --clear-groups --no-new-privs --inh-caps=-all \
       --bounding-set=-all -- env -i "$@")
}

# Inside: the bulletins written, nextMessage advanced; nothing written outside the installation.
# The program is mounted into the sandbox's private /tmp, wherever it lies on the host.
if ! out=$(sandboxed GLM="$glm" /tmp/glimber 2>&1); then
  fail "the run in /srv/bbs failed: $out"
fi
installation=$scratch/rw${glm#/srv/bbs}
for bulletin in GLIMCLR.BBS GLIMMON.BBS; do
  [ -s "$installation/$bulletin" ] || fail "$bulletin was not written in $glm"
done
[ "$(sed -n 11p "$installation/GLIMBER.CFG" | tr -d '\r')" = " 2 " ] || fail "nextMessage did not advance"
# The sandbox holds: the same user cannot write beside /srv/bbs, nor into /tmp of the host.
sandboxed sh -c 'touch /srv/x || touch /var/tmp/x || touch /dev/shm/x' 2>/dev/null &&
  fail "the sandbox lets uid 65534 write outside /srv/bbs"

# Outside: one line naming the path and the drop-in, status 1, nothing changed.
before=$(cd "$scratch/outside" && find . -printf '%p %m %s %T@\n' | sort && cat board/*)
err=$(sandboxed GLM="$elsewhere/board" /tmp/glimber 2>&1 >/dev/null)
status=$?
after=$(cd "$scratch/outside" && find . -printf '%p %m %s %T@\n' | sort && cat board/*)
[ $status -eq 1 ] || fail "the run outside the ReadWritePaths exited $status, not 1"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "the run outside did not report one line: $err"
[[ $err == *"$elsewhere/board"*"ReadWritePaths=$elsewhere/board"*"systemctl edit glimber@"* ]] ||
  fail "the report names no path and drop-in: $err"
[ "$before" = "$after" ] || fail "the failed run changed the installation outside"

[ $failed -eq 0 ] && echo "PASS: $err"
exit $failed
