#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_dist.sh [PACKAGES]
# Makes the source tarball with the README's package command, or takes the
# one in PACKAGES, a folder the package step wrote from the last commit
# (check_distribution_faults.sh gives it broken ones), and checks it the
# way autotools' distcheck does. It must hold every file of the last
# commit, none writable by any but its owner, and the recorded time.
# Unpacked into a read-only folder, it must configure out of tree, build
# and pass the whole test suite, and install into a staging folder,
# without writing to its own folder; removing what install_manifest.txt
# lists must then leave no file behind. Empty folders
# left behind are named, not failed: the manifest lists no folders. From
# an unpacked source tarball, which has no last commit, it skips.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_git_checkout
require_tools git:git cmake:cmake ctest:cmake tar:tar gzip:gzip diff:diffutils
packages=${1:+$(realpath "$1")}
cd "$ohm_source_dir"

staging=$(mktemp -d)
trap 'chmod -R u+w "$staging"; rm -rf "$staging"' EXIT

if [[ -z $packages ]]; then
    # In a clone of its own, so that the packages here stay as they are.
    git clone --quiet . "$staging/clone"
    (cd "$staging/clone" && cmake --workflow --preset package >/dev/null)
    packages=$staging/clone/build/package
fi
tarballs=("$packages"/ohm-*[0-9].tar.gz)
[[ ${#tarballs[@]} -eq 1 && -f ${tarballs[0]} ]] || fail "expected one source tarball among the packages"
tarball=${tarballs[0]}
name=$(basename "$tarball" .tar.gz)

# Members are NAME/PATH; folders end in a slash. The tarball is made from
# the last commit, so its files are those git tracks there, whatever is
# staged meanwhile.
(git ls-tree -r --name-only HEAD; echo .source-date-epoch) | sort >"$staging/expected"
tar -tzf "$tarball" | grep -v '/$' | sed "s|^$name/||" | sort >"$staging/members"
if ! diff -u "$staging/expected" "$staging/members" >&2; then
    fail "$tarball does not hold exactly the files of the last commit and .source-date-epoch"
fi
# Nor may any but their owner write to them, links aside, once unpacked,
# whatever the packer's umask.
if tar -tvzf "$tarball" | grep -E '^[^l].{4}w|^[^l].{7}w' >&2; then
    fail "$tarball holds members that its owner's group or others may write to"
fi

tar -xzf "$tarball" -C "$staging"
source=$staging/$name
# Read-only, and, since root may write there all the same, compared with
# itself afterwards.
chmod -R a-w "$source"
snapshot() { find "$source" -printf '%P %y %s %m %T@\n' | sort; }
snapshot >"$staging/source-before"

build=$staging/build
cmake -S "$source" -B "$build" --preset test >/dev/null
cmake --build "$build" >/dev/null
if ! ctest --test-dir "$build" --output-on-failure --no-tests=error >"$staging/ctest.log"; then
    cat "$staging/ctest.log" >&2
    fail "the test suite fails in the build from $tarball"
fi
destdir=$staging/destdir
DESTDIR="$destdir" cmake --install "$build" >/dev/null

snapshot >"$staging/source-after"
if ! diff -u "$staging/source-before" "$staging/source-after" >&2; then
    fail "building from $tarball writes to its own folder"
fi

# The manifest names the installed files without DESTDIR, and its last line
# has no newline.
while IFS= read -r file || [[ -n $file ]]; do
    rm -- "$destdir/${file#/}"
done <"$build/install_manifest.txt"
left=$(find "$destdir" ! -type d)
[[ -z $left ]] || fail "files left after removing what install_manifest.txt lists: $left"
empty_folders=$(find "$destdir" -mindepth 1 -type d -printf '%P\n' | sort | paste -sd ' ')
echo "check_dist: $tarball builds, passes its tests, installs and uninstalls cleanly${empty_folders:+ (empty folders left in the staging folder $destdir: $empty_folders)}"
