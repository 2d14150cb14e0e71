#!/usr/bin/env bash
# Inside a throw-away root (packaging/check_deb.sh runs it in an overlay of /): installs the
# .deb, sets up a board as README.Debian does, enables its timer, runs the login message, then
# removes and purges the package. The purge keeps the system user and group, the admin's
# board.conf and the board, and removes every glimber@*.timer link in /etc/systemd/system,
# whoever made it, and no other link.
# Usage: install_purge.sh GLIMBER.deb
set -u
deb=$1
failed=0
fail() {
  echo "install_purge: FAIL: $*"
  failed=1
}
dpkg -i "$deb" >/dev/null || { echo "install_purge: FAIL: dpkg -i"; exit 1; }
getent passwd glimber >/dev/null || fail "no system user glimber after the install"
conffiles=$(dpkg-query -W -f='${Conffiles}' glimber)
for conffile in /etc/glimber/board.conf.example /etc/update-motd.d/50-glimber; do
  grep -q " $conffile " <<<"$conffiles" || fail "dpkg does not know $conffile as a conffile"
done

# A board as README.Debian sets one up, and the links that enabling timers makes.
cp /usr/share/glimber/board.conf /etc/glimber/board.conf
echo GLIMBER_MOTD=yes >>/etc/glimber/board.conf
install -d -o glimber -g glimber /srv/bbs/glimber
runuser -u glimber -- env GLM=/srv/bbs/glimber glimber --init >/dev/null || fail "glimber --init as glimber"
runuser -u glimber -- env GLM=/srv/bbs/glimber glimber >/dev/null || fail "the first run as glimber"
wants=/etc/systemd/system
mkdir -p "$wants/timers.target.wants" "$wants/multi-user.target.wants"
ln -sf /usr/lib/systemd/system/glimber@.timer "$wants/timers.target.wants/glimber@board.timer"
ln -sf /usr/lib/systemd/system/glimber@.timer "$wants/multi-user.target.wants/glimber@other.timer"
ln -sf /usr/lib/systemd/system/other.timer "$wants/timers.target.wants/other.timer"
/etc/update-motd.d/50-glimber >/dev/null 2>&1 || fail "the login message fails while installed"
board=$(find /srv/bbs -type f -printf '%p %s %m %U\n' | sort; cat /srv/bbs/glimber/*)

dpkg -r glimber >/dev/null || fail "dpkg -r"
[ -f /etc/update-motd.d/50-glimber ] || fail "the login message's conffile went with dpkg -r"
out=$(/etc/update-motd.d/50-glimber 2>&1)
status=$?
[ $status -eq 0 ] && [ -z "$out" ] || fail "after dpkg -r the login message says [$out], status $status"

dpkg --purge glimber >/dev/null || fail "dpkg --purge"
getent passwd glimber >/dev/null || fail "the purge removed the system user"
getent group glimber >/dev/null || fail "the purge removed the system group"
leftover=$(find /etc/systemd/system -name 'glimber@*.timer')
[ -z "$leftover" ] || fail "the purge left timer links: $leftover"
[ -L "$wants/timers.target.wants/other.timer" ] || fail "the purge removed another package's link"
[ -f /etc/glimber/board.conf ] || fail "the purge removed the admin's board.conf"
[ ! -e /etc/glimber/board.conf.example ] || fail "the purge left board.conf.example"
[ ! -e /etc/update-motd.d/50-glimber ] || fail "the purge left the login message"
[ "$board" = "$(find /srv/bbs -type f -printf '%p %s %m %U\n' | sort; cat /srv/bbs/glimber/*)" ] ||
  fail "the purge changed the board"
[ $failed -eq 0 ] && echo "install_purge: installed, run, removed, purged: user $(id -u glimber) kept, timer links gone"
exit $failed
