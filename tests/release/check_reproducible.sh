#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_reproducible.sh [--windows] (as root)
# Packs the last commit twice with the README's package command (with
# --windows, package-windows) and fails unless both give the same files,
# bit for bit; diffoscope shows how they differ. The first packer is root,
# under umask 022, in one clone. The second differs in all a packer could:
# an unused uid and gid, umask 077, a clone at a longer path with a
# non-ASCII letter in a setgid folder, a git configuration and attributes of its own, a
# ~/.rpmmacros that rewrites and renames, another host name, time zone and locale,
# and variables that git, gzip, tar and cmake --install read.
# shellcheck disable=SC2016 # the inner shells expand what is quoted for them
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
[[ $(id -u) -eq 0 ]] || skip "it needs root, to pack as another user too: sudo bash $0"
require_git_checkout
require_tools git:git cmake:cmake cmp:diffutils diffoscope:diffoscope-minimal \
    setpriv:util-linux unshare:util-linux getent:libc-bin timeout:coreutils
preset=package
[[ ${1:-} != --windows ]] || preset=package-windows
folder=build/$preset
cd "$ohm_source_dir"

other_id=70000
while getent passwd "$other_id" >/dev/null || getent group "$other_id" >/dev/null; do
    other_id=$((other_id + 1))
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
unset SOURCE_DATE_EPOCH
# Either packer clones this: git refuses a repository another user owns.
git bundle create --quiet "$work/last-commit.bundle" HEAD
chmod 0644 "$work/last-commit.bundle"
clone() { git -c advice.detachedHead=false clone --quiet "$work/last-commit.bundle" "$1"; }
pack() { timeout 900 cmake --workflow --preset "$preset"; }

first=$work/first/ohm
(umask 022 && clone "$first" && cd "$first" && pack) >"$work/first.log" 2>&1 ||
    { cat "$work/first.log" >&2; fail "the first packer failed"; }

shared=$work/shared
mkdir -m 2775 "$shared"
chgrp "$other_id" "$shared"
home=$shared/home
second=$shared/a/längerer/path/ohm
as_other=(setpriv --reuid="$other_id" --regid="$other_id" --clear-groups
    env HOME="$home" TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 bash -c 'umask 077 && "$@"' bash)
"${as_other[@]}" mkdir "$home"
"${as_other[@]}" bash -c 'cat >"$HOME/.gitconfig"' <<'EOF'
[core]
    autocrlf = true
    eol = crlf
    attributesFile = ~/attributes
[tar]
    umask = 0077
[tar "tar.gz"]
    command = gzip -1 -c
EOF
"${as_other[@]}" bash -c 'printf "%s\n" "* text eol=crlf" "*.md export-ignore" >"$HOME/attributes"'
"${as_other[@]}" bash -c 'cat >"$HOME/.rpmmacros"' <<'EOF'
%__os_install_post sed -i s/ohm/OHM/ %{buildroot}/usr/share/doc/ohm/README.md
%_binary_payload w1.xzdio
%_buildhost elsewhere
%_build_id_links alldebug
EOF
"${as_other[@]}" bash -c "$(declare -f clone); work=$work; clone '$second'"
"${as_other[@]}" git init --quiet "$shared/other"
environment=("GIT_DIR=$shared/other/.git" "GIT_WORK_TREE=$shared/other" GZIP=-1
    TAR_OPTIONS=--owner=4321 CMAKE_INSTALL_MODE=ABS_SYMLINK)
unshare --uts sh -c 'hostname ohm-other-packer && exec "$@"' sh \
    "${as_other[@]}" bash -c 'cd "$1" && shift && "$@"' bash "$second" \
    env "${environment[@]}" timeout 900 cmake --workflow --preset "$preset" \
    >"$work/second.log" 2>&1 || { cat "$work/second.log" >&2; fail "the second packer failed"; }

packages() { find "$1/$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort; }
[[ -n $(packages "$first") ]] || fail "the first packer made nothing in $folder"
diff <(packages "$first") <(packages "$second") >&2 || fail "the packers made different files"
differ=0
while read -r name; do
    if ! cmp --silent "$first/$folder/$name" "$second/$folder/$name"; then
        LC_ALL=C.UTF-8 timeout 300 diffoscope "$first/$folder/$name" "$second/$folder/$name" >&2 || true
        differ=1
    fi
done < <(packages "$first")
((differ == 0)) || fail "the packers' packages differ, as diffoscope shows above"
echo "check_reproducible: two packers made the same $(packages "$first" | paste -sd ' ')"
