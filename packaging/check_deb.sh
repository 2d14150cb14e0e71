#!/usr/bin/env bash
# Checks the Debian package that `make package` made: its name and control fields (Suggests),
# what it holds (/etc/glimber/ and the conffiles, the login-message script, README.Debian and the
# README), the debug-symbols .ddeb, the hardening of its binaries, the sample installation run by
# the unpacked glimber, lintian, the man pages, `systemd-analyze verify` and the security score of
# its units, the unit's sandbox and system-call filter around the unpacked glimber, an install and
# a purge in a throw-away overlay of / (bubblewrap), and two clean builds in a clone of the
# checkout that give byte-identical packages whatever the umask and TZ. The tools (lintian,
# systemd-analyze, mandoc, bubblewrap, strace) are installed through apt when they are missing.
# Usage: packaging/check_deb.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

version=$(sed -nE 's/^project\(glimber VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
deb=$build/glimber_${version}-1_$(dpkg --print-architecture).deb
status=0
fail() {
  echo "check_deb: $*"
  status=1
}

if [ ! -f "$deb" ]; then
  echo "check_deb: $deb is missing: run make package"
  exit 1
fi
echo "check_deb: $deb"

# A tool from apt, installed when missing; false (with the reason said) when it cannot be.
need() {
  local tool=$1 package=$2
  command -v "$tool" >/dev/null && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
  echo "check_deb: $tool is missing: apt-get install -y $package"
  if "${sudo[@]}" apt-get install -y "$package" >/dev/null 2>&1 && command -v "$tool" >/dev/null; then
    return 0
  fi
  echo "check_deb: apt could not install $package (no network, or no root): its check is SKIPPED"
  return 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$scratch/control"

# Control fields: the version from CMake, the libraries from shlibdeps, adduser for the scripts.
[ "$(dpkg-deb -f "$deb" Package)" = glimber ] || fail "the package is not named glimber"
[ "$(dpkg-deb -f "$deb" Version)" = "${version}-1" ] || fail "the version is not ${version}-1"
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in adduser libc6 libncursesw6; do
  grep -qE "(^|, )$dependency( |,|$)" <<<"$depends" || fail "Depends lacks $dependency: $depends"
done

# What it holds.
expected=(
  usr/bin/glimber usr/bin/glimcfg usr/bin/conv45
  usr/share/man/man1/glimber.1.gz usr/share/man/man1/glimcfg.1.gz usr/share/man/man1/conv45.1.gz
  usr/lib/systemd/system/glimber@.service usr/lib/systemd/system/glimber@.timer
  usr/share/doc/glimber/copyright usr/share/doc/glimber/changelog.Debian.gz
  usr/share/doc/glimber/changelog.gz
  usr/share/doc/glimber/examples/GLIMBER.CFG usr/share/doc/glimber/examples/GLIMBER.DAT
  usr/share/doc/glimber/examples/board.conf
  usr/share/doc/glimber/README.Debian.gz usr/share/doc/glimber/README.md.gz
  usr/share/glimber/board.conf etc/glimber/board.conf.example etc/update-motd.d/50-glimber
  usr/share/bash-completion/completions/glimber
)
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done
for program in glimber glimcfg conv45; do
  binary=$root/usr/bin/$program
  [ -x "$binary" ] || continue
  # Read whole before grep -q, which would end the pipe early under pipefail.
  header=$(readelf -h "$binary")
  dynamic=$(readelf -d "$binary")
  symbols=$(readelf -W --dyn-syms "$binary" | grep -v __stack_chk_fail || true)
  grep -q 'Type: *DYN' <<<"$header" || fail "$program is not PIE"
  grep -qE 'FLAGS.*\bNOW\b|BIND_NOW' <<<"$dynamic" || fail "$program is not linked with BIND_NOW"
  # glimber writes through C++ streams only: it calls no libc function that fortify replaces.
  [ "$program" = glimber ] || grep -q '__[a-z_]*_chk@' <<<"$symbols" ||
    fail "$program calls no fortified function"
done
for page in glimber glimcfg conv45; do
  gzip -t "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "$page.1.gz is not gzip"
done
[ -z "$(find "$root/usr/share/man" -name '*.1')" ] || fail "a man page is not gzipped"
entry=$(gzip -dc "$root/usr/share/doc/glimber/changelog.Debian.gz" 2>/dev/null | sed -n 1p || true)
[[ $entry == "glimber (${version}-1) "* ]] || fail "changelog.Debian.gz does not start with glimber (${version}-1)"
[ "$(sed -n 1p "$root/usr/share/doc/glimber/copyright")" = \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable form"
grep -q 'adduser --system' "$scratch/control/postinst" || fail "postinst creates no system user"
! grep -qE 'del(user|group)' "$scratch/control/postrm" || fail "postrm removes the system user"
[ "$(dpkg-deb -f "$deb" Suggests)" = "fortunes-min | fortunes" ] ||
  fail "Suggests is not fortunes-min | fortunes: $(dpkg-deb -f "$deb" Suggests)"

# /etc/glimber/ with its example, and the login message, both conffiles; the sample in /usr/share.
for conffile in /etc/glimber/board.conf.example /etc/update-motd.d/50-glimber; do
  grep -qx "$conffile" "$scratch/control/conffiles" 2>/dev/null || fail "$conffile is not a conffile"
done
[ "$(stat -c %a "$root/etc/update-motd.d/50-glimber")" = 755 ] || fail "50-glimber is not mode 755"
sh -n "$root/etc/update-motd.d/50-glimber" || fail "50-glimber does not parse as sh"
grep -q '^glimber=${2:-/usr/bin/glimber}$' "$root/etc/update-motd.d/50-glimber" ||
  fail "50-glimber does not run /usr/bin/glimber"
cmp -s "$root/etc/glimber/board.conf.example" "$root/usr/share/glimber/board.conf" ||
  fail "board.conf.example differs from /usr/share/glimber/board.conf"
# README.Debian: the operator's guide, in these words among others.
readme_debian=$(gzip -dc "$root/usr/share/doc/glimber/README.Debian.gz" 2>/dev/null || true)
for words in GLM GLM_DRIVE_ glimber@BOARD.timer drop-in ReadWritePaths= ProtectHome=tmpfs \
             BindPaths= "crontab -u glimber" MAILTO /etc/update-motd.d/50-glimber motd runuser \
             /usr/share/glimber/board.conf; do
  grep -qF -- "$words" <<<"$readme_debian" || fail "README.Debian does not say $words"
done
cmp -s <(gzip -dc "$root/usr/share/doc/glimber/README.md.gz") README.md ||
  fail "the shipped README is not README.md"

# The debug symbols: a .ddeb beside the .deb, for this version, with the programs' build IDs.
ddeb=$build/glimber-dbgsym_${version}-1_$(dpkg --print-architecture).ddeb
if [ -f "$ddeb" ]; then
  [ "$(dpkg-deb -f "$ddeb" Depends)" = "glimber (= ${version}-1)" ] || fail "the .ddeb does not depend on glimber (= ${version}-1)"
  ddeb_files=$(dpkg-deb -c "$ddeb")
  for program in glimber glimcfg conv45; do
    id=$(readelf -n "$root/usr/bin/$program" | sed -n 's/.*Build ID: //p')
    grep -q "usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" <<<"$ddeb_files" ||
      fail "the .ddeb lacks the debug symbols of $program"
  done
else
  fail "$ddeb is missing"
fi
bash -n "$root/usr/share/bash-completion/completions/glimber" || fail "the bash completion does not parse"
# The completion of a few words, where bash-completion is at hand.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  completes() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _glimber glimber "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null; echo "${COMPREPLY[*]}"' \
      completes "$root/usr/share/bash-completion/completions/glimber" "$@"
  }
  [ "$(completes glimber --col)" = --color= ] || fail "the completion of --col is not --color="
  [ "$(completes glimber --color=)" = "auto always never" ] || fail "the completion of --color= is wrong"
  [ "$(completes glimber --encoding '')" = "utf-8 cp437" ] || fail "the completion of --encoding is wrong"
fi

# The sample installation, run by the unpacked glimber.
board=$scratch/board
mkdir "$board"
cp "$root"/usr/share/doc/glimber/examples/GLIMBER.* "$board/"
GLM=$board "$root/usr/bin/glimber" --check >/dev/null || fail "glimber --check fails on the sample installation"
GLM=$board "$root/usr/bin/glimber" >/dev/null || fail "glimber fails on the sample installation"

# lintian: no error, no warning; the informational tags are shown.
if need lintian lintian; then
  echo "check_deb: lintian"
  lintian_status=0
  report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || lintian_status=$?
  grep -v 'running with root privileges is not recommended' <<<"$report" || true
  [ $lintian_status -eq 0 ] || fail "lintian reports an error or a warning"
fi

# The units as installed, with ExecStart pointing at the unpacked glimber and the man pages of the
# package for Documentation=.
if need systemd-analyze systemd; then
  units=$scratch/units
  mkdir "$units"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$root/usr/bin/|" "$root/usr/lib/systemd/system/glimber@.service" \
    >"$units/glimber@.service"
  cp "$root/usr/lib/systemd/system/glimber@.timer" "$units/"
  grep -q "^ExecStart=$root/usr/bin/glimber\$" "$units/glimber@.service" ||
    fail "the service's ExecStart is not /usr/bin/glimber"
  echo "check_deb: systemd-analyze verify glimber@board.service glimber@board.timer"
  if ! MANPATH=$root/usr/share/man SYSTEMD_LOG_LEVEL=notice \
       systemd-analyze verify "$units/glimber@board.service" "$units/glimber@board.timer"; then
    fail "systemd-analyze verify finds a fault in the units"
  fi
  # The unit's exposure as systemd rates it: at most 1.0.
  score=$(systemd-analyze security --offline=true "$units/glimber@board.service" 2>/dev/null |
    sed -n 's/.*Overall exposure level for glimber@board.service: \([0-9.]*\).*/\1/p')
  echo "check_deb: systemd-analyze security --offline=true: ${score:-no score}"
  awk -v s="${score:-99}" 'BEGIN { exit !(s <= 1.0) }' || fail "the unit's exposure is ${score:-unknown}, above 1.0"
fi

# The man pages: mandoc's lint, 80 columns.
if need mandoc mandoc; then
  pages=$scratch/man
  mkdir "$pages"
  for page in glimber glimcfg conv45; do
    gzip -dc "$root/usr/share/man/man1/$page.1.gz" >"$pages/$page.1"
  done
  bash tests/packaging/docs.sh README.md "$pages"/*.1 >/dev/null || fail "the man pages or the README do not lint or fit"
fi

# The unit's file-system sandbox and system-call filter around the unpacked glimber.
unit=$root/usr/lib/systemd/system/glimber@.service
if need bwrap bubblewrap; then
  echo "check_deb: the unit's sandbox (bubblewrap)"
  bash tests/packaging/sandbox.sh "$root/usr/bin/glimber" "$unit" "$root/etc/glimber/board.conf.example" \
    "$root/usr/share/doc/glimber/examples" || fail "the unit's sandbox test fails"
fi
if need strace strace && need systemd-analyze systemd; then
  echo "check_deb: the unit's system calls (strace)"
  bash tests/packaging/syscalls.sh "$root/usr/bin/glimber" "$unit" "$root/usr/share/doc/glimber/examples" ||
    fail "a system call of glimber is outside the unit's filter"
fi

# Install, use, remove and purge, in an overlay of / that is thrown away (bubblewrap, as root).
if [ "$(id -u)" -ne 0 ]; then
  echo "check_deb: the install and purge need root: SKIPPED"
elif need bwrap bubblewrap; then
  echo "check_deb: dpkg -i, -r and --purge in a throw-away overlay of /"
  cp "$deb" "$scratch/glimber.deb"
  if ! bwrap --overlay-src / --tmp-overlay / --dev /dev --proc /proc --tmpfs /tmp --tmpfs /run \
         --ro-bind "$scratch/glimber.deb" /tmp/glimber.deb --unshare-pid --unshare-ipc --unshare-uts \
         --unshare-net --die-with-parent true 2>/dev/null; then
    echo "check_deb: bubblewrap cannot overlay / here: the install and purge are SKIPPED"
  elif ! bwrap --overlay-src / --tmp-overlay / --dev /dev --proc /proc --tmpfs /tmp --tmpfs /run \
           --ro-bind "$scratch/glimber.deb" /tmp/glimber.deb \
           --ro-bind tests/packaging/install_purge.sh /tmp/install_purge.sh --unshare-pid --unshare-ipc \
           --unshare-uts --unshare-net --die-with-parent bash /tmp/install_purge.sh /tmp/glimber.deb; then
    fail "the install and purge test fails"
  fi
fi

# Two clean builds of one checkout, in a clone (never in $build), under other umasks and zones.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check_deb: two clean builds of $(git rev-parse --short HEAD) in a clone"
  [ -z "$(git status --porcelain)" ] || echo "check_deb: note: the changes not committed are not in the clone"
  clone=$scratch/clone
  git clone -q --no-local "$(git rev-parse --show-toplevel)" "$clone"
  git -C "$clone" checkout -q "$(git rev-parse HEAD)"
  packaged() {
    (cd "$clone" && umask "$1" && TZ=$2 make package BUILD=build GLIM_BUILD_TESTS=OFF \
       JOBS="${JOBS:-$(nproc)}" >"$scratch/build.log" 2>&1) || { tail -20 "$scratch/build.log"; return 1; }
  }
  name=$(basename "$deb")
  if packaged 077 Pacific/Kiritimati && mv "$clone/build/$name" "$scratch/first.deb" &&
     mv "$clone/build/$(basename "$ddeb")" "$scratch/first.ddeb" && rm -rf "$clone/build" &&
     packaged 022 America/Adak; then
    cmp "$scratch/first.deb" "$clone/build/$name" || fail "two clean builds give different .debs"
    cmp "$scratch/first.ddeb" "$clone/build/$(basename "$ddeb")" || fail "two clean builds give different .ddebs"
    listing=$(dpkg-deb -c "$scratch/first.deb")
    awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1 } END { exit bad }' <<<"$listing" ||
      fail "a directory of the package is not 0755"
    echo "check_deb: $(sha256sum <"$scratch/first.deb" | cut -c1-16) twice"
  else
    fail "the builds in the clone failed"
  fi
else
  echo "check_deb: not a git checkout: the reproducibility check is SKIPPED"
fi

if [ $status -eq 0 ]; then
  echo "check_deb: the package is complete"
fi
exit $status
