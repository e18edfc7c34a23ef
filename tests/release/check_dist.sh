#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_dist.sh
# Makes the source tarball with the README's package command and checks it
# the way autotools' distcheck does. It must hold every file git tracks but
# CI's, and the recorded time. Unpacked into a read-only folder, it must
# configure out of tree, build and pass the whole test suite, and install
# into a staging folder, without writing to its own folder; removing what
# install_manifest.txt lists must then leave no file behind. Empty folders
# left behind are named, not failed.
set -euo pipefail
cd "$(dirname "$0")/.."

source tests/require_tools.sh
require_tools check_dist git:git cmake:cmake ctest:cmake tar:tar gzip:gzip diff:diffutils

fail() {
    echo "check_dist: $1" >&2
    exit 1
}
staging=$(mktemp -d)
trap 'chmod -R u+w "$staging"; rm -rf "$staging"' EXIT

rm -rf build/package
cmake --workflow --preset package >/dev/null
tarballs=(build/package/ohm-*[0-9].tar.gz)
[[ ${#tarballs[@]} -eq 1 && -f ${tarballs[0]} ]] || fail "expected one source tarball in build/package"
tarball=${tarballs[0]}
name=$(basename "$tarball" .tar.gz)

# Members are NAME/PATH; folders end in a slash.
(git ls-files | grep -v '^\.ci/'; echo .source-date-epoch) | sort >"$staging/expected"
tar -tzf "$tarball" | grep -v '/$' | sed "s|^$name/||" | sort >"$staging/members"
if ! diff -u "$staging/expected" "$staging/members" >&2; then
    fail "$tarball does not hold exactly the tracked files but CI's, and .source-date-epoch"
fi

tar -xzf "$tarball" -C "$staging"
source=$staging/$name
# Read-only, and, since root may write there all the same, compared with
# itself afterwards.
chmod -R a-w "$source"
snapshot() { find "$source" -printf '%P %y %s %m %T@\n' | sort; }
snapshot >"$staging/source-before"

build=$staging/build
cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOHM_BUILD_TESTS=ON >/dev/null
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
empty_folders=$(find "$destdir" -mindepth 1 -type d | sed "s|^$destdir||" | sort | paste -sd ' ')
echo "check_dist: $tarball builds, passes its tests, installs and uninstalls cleanly${empty_folders:+ (empty folders left: $empty_folders)}"
