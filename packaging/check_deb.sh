#!/usr/bin/env bash
# Checks the Debian package that `make package` made, without installing it: its name and control
# fields, what it holds, the hardening of its binaries, the sample installation run by the unpacked
# glimber, lintian, and `systemd-analyze verify` on its units with ExecStart pointing at the
# unpacked glimber. lintian and systemd-analyze are installed through apt when they are missing.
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
grep -q 'deluser --system' "$scratch/control/postrm" || fail "postrm removes no system user"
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
fi

if [ $status -eq 0 ]; then
  echo "check_deb: the package is complete"
fi
exit $status
