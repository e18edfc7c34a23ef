#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_file_order.sh
# Packs the last commit twice with the README's package command, from two
# clones, and fails unless both give the same files in build/package/, bit
# for bit, and shows how they differ. The second clone, build folder and
# all, is read through disorderfs, which lists every folder in the reverse
# of the order the file system gives: whatever follows the order of a
# listing anywhere in the build, rather than sorting it, then differs. A
# reversed order, not a shuffled one, because it differs from the first
# build's in every folder of two entries or more, every time. It needs
# FUSE; where it cannot mount, or from an unpacked source tarball, it
# skips.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_git_checkout
require_tools git:git cmake:cmake disorderfs:disorderfs fusermount:fuse cmp:diffutils \
    diffoscope:diffoscope-minimal mountpoint:util-linux timeout:coreutils
cd "$ohm_source_dir"

work=$(mktemp -d)
reordered=$work/reordered
# Not through the mount, should it outlive the check: its files are the
# second clone's, which the rm below removes where they are.
trap 'if mountpoint --quiet "$reordered"; then fusermount -u "$reordered"; fi
    rm -rf --one-file-system "$work"' EXIT
mkdir "$work/plain" "$work/underneath" "$reordered"
disorderfs --quiet --reverse-dirents=yes --shuffle-dirents=no "$work/underneath" "$reordered" \
    2>"$work/disorderfs.log" ||
    skip "disorderfs cannot mount here (FUSE, /dev/fuse): $(head -n 1 "$work/disorderfs.log")"
unset SOURCE_DATE_EPOCH
build_timeout=900
git bundle create --quiet "$work/last-commit.bundle" HEAD
for clone in "$work/plain/ohm" "$reordered/ohm"; do
    (git -c advice.detachedHead=false clone --quiet "$work/last-commit.bundle" "$clone" &&
        cd "$clone" && timeout "$build_timeout" cmake --workflow --preset package) \
        >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build in $clone failed"; }
done

packages() { # CLONE
    find "$1/build/package" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort
}
plain=$(packages "$work/plain/ohm")
if [[ -z $plain || $plain != "$(packages "$reordered/ohm")" ]]; then
    diff <(echo "$plain") <(packages "$reordered/ohm") >&2 || true
    fail "the builds made different files (above, in file system order < reversed)"
fi
differ=0
while read -r name; do
    if ! cmp --silent "$work/plain/ohm/build/package/$name" "$reordered/ohm/build/package/$name"; then
        echo "check_file_order: $name differs between the builds:" >&2
        timeout 300 diffoscope "$work/plain/ohm/build/package/$name" \
            "$reordered/ohm/build/package/$name" | head -n 100 >&2 || true
        differ=1
    fi
done <<<"$plain"
[[ $differ -eq 0 ]] || fail "the builds differ with the folders listed in another order"
echo "check_file_order: builds with the folders listed in file system order and reversed made the same $(paste -sd ' ' <<<"$plain")"
