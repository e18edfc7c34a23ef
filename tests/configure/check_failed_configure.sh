#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_failed_configure.sh
# A newcomer's first configure can fail for want of a compiler: cmake and
# make are installed, g++ is not. Once it is, the release workflow run in
# the same build folder must give the program a fresh folder gives, byte
# for byte. Works on a copy of the sources, so that the tester's own
# build/ stays as it was.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake make:make tar:tar cmp:diffutils c++:g++
# The newcomer's generator, CMake's default.
unset CMAKE_GENERATOR
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/source" "$work/bin"
tar -C "$ohm_source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/source" -xf -
# A PATH with what configure needs but no compiler.
for tool in cmake make sh uname; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
cd "$work/source"

if PATH=$work/bin cmake --preset release >"$work/failed.log" 2>&1; then
    fail "configure without a compiler on the PATH succeeds: $(<"$work/failed.log")"
fi
grep -q 'No CMAKE_CXX_COMPILER could be found' "$work/failed.log" ||
    fail "configure without a compiler on the PATH fails for another reason: $(<"$work/failed.log")"

release() { # OUTPUT: the release workflow's program, copied to OUTPUT
    cmake --workflow --preset release >"$work/release.log" 2>&1 ||
        fail "the release workflow fails: $(<"$work/release.log")"
    cp build/release/ohm "$1"
}
release "$work/after-failed"
rm -rf build/release
release "$work/fresh"
cmp --silent "$work/after-failed" "$work/fresh" ||
    fail "after a configure that found no compiler, the release build differs from a fresh one"
echo "$ohm_check: a configure that found no compiler leaves nothing behind that changes the program"
