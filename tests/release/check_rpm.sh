#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_rpm.sh [RPMLINT_CONFIGURATION] (as root, for rpm --root)
# Builds the packages with the README's command and checks the RPM among
# them: rpmlint passes it, with packaging/rpmlint.toml (or the
# configuration given, with which CI shows that rpmlint's verdict counts);
# rpm -qpi
# shows the licence, the project's description and the last commit's time
# as its build time; rpm -qpl lists ohm's files and no folder of the
# system's, every one with its usual mode and that time; rpm --requires
# names the C library, which the dynamically linked program needs. The
# RPM is then installed into a scratch root, where rpm -V finds it intact
# and the installed, dynamically linked ohm prints exactly the report
# (tests/report.txt), and removed again, leaving no file of it. Without
# rpmbuild the package step makes no RPM, and the check skips.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $(id -u) -ne 0 ]]; then
    skip "it needs root, for rpm --root: sudo bash $0"
fi
require_git_checkout
require_tools cmake:cmake rpmbuild:rpm rpm:rpm rpmlint:rpmlint readelf:binutils git:git \
    cmp:diffutils diff:diffutils timeout:coreutils
cd "$ohm_source_dir"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
configuration=$(realpath "${1:-packaging/rpmlint.toml}")
# In a clone of its own, so that the packages here stay as they are.
git clone --quiet . "$scratch/clone"
cd "$scratch/clone"

timeout 900 cmake --workflow --preset package >"$scratch/package.log" 2>&1 ||
    { cat "$scratch/package.log" >&2; fail "the package step failed"; }
rpms=(build/package/ohm-*.rpm)
[[ ${#rpms[@]} -eq 1 && -f ${rpms[0]} ]] || fail "expected one RPM in build/package"
rpm=${rpms[0]}
commit_time=$(git log -1 --format=%ct)

# rpmlint's own verdict, with the project's configuration, which says
# why each finding it filters stands.
rpmlint -c "$configuration" "$rpm" >"$scratch/rpmlint" 2>&1 ||
    { cat "$scratch/rpmlint" >&2; fail "rpmlint fails $rpm"; }
[[ $(rpm -qpL "$rpm") == /usr/share/licenses/ohm/LICENSE ]] || fail "$rpm marks not LICENSE alone with %license"

field() { # NAME: the value rpm -qpi shows for it
    rpm -qpi "$rpm" | sed -n "s/^$1 *: //p"
}
[[ $(field License) == MIT ]] || fail "$rpm has the licence '$(field License)', not MIT"
# The project's description, not CPack's stock one about CPack.
description=$(rpm -qpi "$rpm" | sed '1,/^Description :$/d')
[[ $description == "ohm applies Ohm's law "* && $description != *CPack* ]] ||
    fail "$rpm lacks the project's description: $description"
[[ $(rpm -qp --queryformat '%{BUILDTIME}' "$rpm") == "$commit_time" ]] ||
    fail "$rpm was not built at the last commit's time"

# Every file and folder the RPM holds, with its mode and time.
rpm -qpl "$rpm" >"$scratch/listed"
rpm -qp --queryformat '[%{FILEMODES:perms} %{FILEMTIMES} %{FILENAMES}\n]' "$rpm" |
    sort -u >"$scratch/files"
for path in /usr/share/man /usr/share/man/man1 /usr/share/licenses /usr/share/doc /usr/bin /usr/lib /usr; do
    ! grep -qx -- "$path" "$scratch/listed" || fail "$rpm owns the system's folder $path"
done
sed -E 's/^(\S+) \S+ /\1 /' "$scratch/files" | sort -u >"$scratch/modes"
diff - "$scratch/modes" >&2 <<'EOF' || fail "$rpm does not hold ohm's files, with their usual modes"
-rw-r--r-- /usr/share/doc/ohm/README.md
-rw-r--r-- /usr/share/licenses/ohm/LICENSE
-rw-r--r-- /usr/share/man/man1/ohm.1.gz
-rwxr-xr-x /usr/bin/ohm
drwxr-xr-x /usr/share/doc/ohm
drwxr-xr-x /usr/share/licenses/ohm
EOF
if grep -v "^\S\+ $commit_time " "$scratch/files" >&2; then
    fail "these files of $rpm do not carry the last commit's time"
fi
rpm -qp --requires "$rpm" | grep -q '^libc[.]so[.]6' ||
    fail "$rpm does not require the C library: $(rpm -qp --requires "$rpm" | paste -sd ' ')"

# Installed into a root of its own, with a database of its own there, and
# without the dependencies, which are Debian's packages here.
root=$scratch/root
rpm --root "$root" --initdb
rpm --root "$root" --install --nodeps "$rpm" 2>"$scratch/install" ||
    { cat "$scratch/install" >&2; fail "rpm --install of $rpm failed"; }
rpm --root "$root" --verify --nodeps ohm >&2 || fail "rpm -V finds the installed $rpm changed"
readelf --program-headers "$root/usr/bin/ohm" | grep -q INTERP ||
    fail "the RPM's ohm is not dynamically linked"
timeout 60 "$root/usr/bin/ohm" | cmp --silent - "$ohm_report" ||
    fail "the ohm installed from $rpm does not print the report"
rpm --root "$root" --erase ohm 2>"$scratch/erase" ||
    { cat "$scratch/erase" >&2; fail "rpm --erase of the installed $rpm failed"; }
left=$(find "$root/usr" -name 'ohm*' 2>/dev/null || true)
[[ -z $left ]] || fail "rpm --erase leaves $left"
echo "check_rpm: $rpm passes rpmlint, is dated by the last commit, owns no system folder, and installs with rpm --root a dynamically linked ohm that prints the report"
