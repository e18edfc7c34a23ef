#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_reproducible.sh [COMPILER | --windows] (as root), for instance
#     sudo bash check_reproducible.sh clang++
# Packs the last commit twice with the README's package command, both times
# with COMPILER (by default $CXX, else CMake's choice), and fails unless
# both builds give the same files in build/package/, bit for bit, and shows
# how they differ. With --windows, the same goes for the package-windows
# workflow, a MinGW-w64 cross build, and build/package-windows/. The first
# build is the caller's, under umask 022, from a clone at one path. The
# second differs in all a packager could: another user (an unused uid and
# gid, through setpriv, so that no user is created), umask 077, a clone
# at a longer path in a group-shared setgid folder (mode 2775), its own git
# configuration (core.autocrlf=true, Git for Windows' default,
# core.eol=crlf, attributes of its own, tar.umask and the tar.gz
# compressor), another time zone and, where the kernel lets it, another
# host name, and variables that git, gzip, tar and dpkg-deb read, git's
# pointing at another repository as a git hook's do. The whole second
# build runs under a clock three days ahead, through faketime, so that a
# date the build reads from the clock shows.
# SOURCE_DATE_EPOCH is unset, so that the time comes from the commit. The
# check leaves nothing behind. Not run as root, or from an unpacked source
# tarball, it skips.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $(id -u) -ne 0 ]]; then
    skip "it needs root, to build as another user too: sudo bash $0 [COMPILER | --windows]"
fi
require_git_checkout
require_tools git:git cmake:cmake cmp:diffutils diffoscope:diffoscope-minimal \
    setpriv:util-linux unshare:util-linux hostname:hostname getent:libc-bin timeout:coreutils \
    faketime:faketime
package_command=(cmake --workflow --preset package)
package_folder=build/package
# The packages each build must make, as patterns; the RPM where rpmbuild
# is installed.
kinds=('ohm_*.deb' 'ohm-*-*.tar.gz' 'ohm-*[0-9].tar.gz' SHA256SUMS)
if command -v rpmbuild >/dev/null; then
    kinds+=('ohm-*.rpm')
fi
compiler=${1:-${CXX:-}}
compiler_name="the compiler CMake chooses"
if [[ $compiler == --windows ]]; then
    require_tools x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix zip:zip
    compiler_name="MinGW-w64, for Windows"
    package_command=(cmake --workflow --preset package-windows)
    package_folder=build/package-windows
    kinds=('ohm-*-win64.zip' SHA256SUMS)
elif [[ -n $compiler ]]; then
    compiler_name=$compiler
    command -v "$compiler" >/dev/null || skip "the compiler $compiler is not installed"
    export CXX=$compiler
fi
cd "$ohm_source_dir"

# The first uid from 70000 on that is neither a user's nor a group's.
other_id=70000
while getent passwd "$other_id" >/dev/null || getent group "$other_id" >/dev/null; do
    other_id=$((other_id + 1))
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
unset SOURCE_DATE_EPOCH
# A bundle of the last commit, from which either user can clone: git
# refuses to read a repository that another user owns.
git bundle create --quiet "$work/last-commit.bundle" HEAD
chmod 0644 "$work/last-commit.bundle"
build_timeout=900

first=$work/first/ohm
(umask 022 && git -c advice.detachedHead=false clone --quiet "$work/last-commit.bundle" "$first" &&
    cd "$first" && timeout "$build_timeout" "${package_command[@]}" >"$work/first.log" 2>&1) ||
    { cat "$work/first.log" >&2; fail "the first build failed"; }

shared=$work/shared
mkdir "$shared"
chgrp "$other_id" "$shared"
chmod 2775 "$shared"
home=$shared/home
second=$shared/clone/at/a/longer/path/ohm
# shellcheck disable=SC2016 # the inner shell expands them
as_other_user=(timeout "$build_timeout" setpriv --reuid="$other_id" --regid="$other_id"
    --clear-groups env HOME="$home" TZ=Pacific/Kiritimati bash -c 'umask 077 && "$@"' bash)
"${as_other_user[@]}" mkdir "$home"
"${as_other_user[@]}" git config --global core.autocrlf true
"${as_other_user[@]}" git config --global core.eol crlf
"${as_other_user[@]}" git config --global core.attributesFile "$home/attributes"
"${as_other_user[@]}" git config --global tar.umask 0077
"${as_other_user[@]}" git config --global tar.tar.gz.command 'gzip -1 -cn'
printf '%s\n' '* text eol=crlf' '*.md export-ignore' |
    "${as_other_user[@]}" tee "$home/attributes" >/dev/null
"${as_other_user[@]}" git -c advice.detachedHead=false clone --quiet "$work/last-commit.bundle" \
    "$second"
[[ -g $second ]] || fail "the second clone lacks the shared folder's setgid bit"
[[ $(stat -c %u "$second") -eq $other_id ]] || fail "the second clone is not the other user's"

# Another repository, which git is pointed at as from within a git hook.
other_repository=$shared/other-repository
"${as_other_user[@]}" git init --quiet "$other_repository"
# shellcheck disable=SC2016 # the inner shell expands it
"${as_other_user[@]}" bash -c 'cd "$1" && echo other >other.txt && git -c core.autocrlf=false add other.txt &&
    git -c user.name=Other -c user.email=other@example.org -c core.autocrlf=false commit --quiet -m other' bash \
    "$other_repository"
# What the packer's environment holds, each a variable that once changed
# the packages.
packer_environment=(
    "GIT_DIR=$other_repository/.git"
    "GIT_WORK_TREE=$other_repository"
    "GIT_INDEX_FILE=$other_repository/.git/index"
    "GIT_OBJECT_DIRECTORY=$other_repository/.git/objects"
    GZIP=--rsyncable
    TAR_OPTIONS=--format=posix
    DPKG_DEB_COMPRESSOR_LEVEL=1
)

host_name="the same host name (unshare --uts is not permitted here)"
other_host=()
if unshare --uts true 2>/dev/null; then
    host_name="another host name"
    # shellcheck disable=SC2016 # the inner shell expands them
    other_host=(unshare --uts bash -c 'hostname ohm-elsewhere && "$@"' bash)
fi
# shellcheck disable=SC2016 # the inner shell expands them
"${other_host[@]}" "${as_other_user[@]}" bash -c 'cd "$1" && shift && "$@"' bash "$second" \
    env "${packer_environment[@]}" faketime -f +3d "${package_command[@]}" >"$work/second.log" 2>&1 ||
    { cat "$work/second.log" >&2; fail "the second build failed"; }

if grep -q 'uncommitted changes' "$work/first.log" "$work/second.log"; then
    fail "a build from a clean clone says that the working tree has uncommitted changes"
fi

packages() { # BUILD
    find "$1/$package_folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort
}
if [[ $(packages "$first") != "$(packages "$second")" ]]; then
    diff <(packages "$first") <(packages "$second") >&2 || true
    fail "the builds made different files"
fi
for kind in "${kinds[@]}"; do
    compgen -G "$first/$package_folder/$kind" >/dev/null || fail "no $kind in $package_folder"
done
differ=0
while read -r name; do
    if ! cmp --silent "$first/$package_folder/$name" "$second/$package_folder/$name"; then
        echo "check_reproducible: $name differs between the builds:" >&2
        timeout 300 diffoscope "$first/$package_folder/$name" "$second/$package_folder/$name" |
            head -n 100 >&2 || true
        differ=1
    fi
done < <(packages "$first")
[[ $differ -eq 0 ]] || fail "the builds differ"
echo "check_reproducible: both builds with $compiler_name, as two users, with two git configurations and environments, umasks, clocks, time zones and paths, one in a setgid folder, and with $host_name, made the same $(packages "$first" | paste -sd ' ')"
