#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_failed_configure.sh [CXXFLAGS]
# A newcomer's first configure can fail for want of a compiler: cmake and
# make are installed, g++ is not. Once it is, the release workflow run in
# the same build folder must give the program a fresh folder gives, byte
# for byte. Works on copies of the sources, one for each build, so that
# the tester's own build/ stays as it was and the fresh build cannot reuse
# the other's folder. CXXFLAGS, for the fresh build alone, lets CI show
# that a program that differs fails.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake make:make tar:tar cmp:diffutils c++:g++
# The newcomer's generator, CMake's default.
unset CMAKE_GENERATOR
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/source" "$work/fresh-source" "$work/bin"
for copy in source fresh-source; do
    tar -C "$ohm_source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/$copy" -xf -
done
# A PATH with what configure needs but no compiler.
for tool in cmake make sh uname; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done

if PATH=$work/bin cmake -S "$work/source" --preset release >"$work/failed.log" 2>&1; then
    fail "configure without a compiler on the PATH succeeds: $(<"$work/failed.log")"
fi
grep -q 'No CMAKE_CXX_COMPILER could be found' "$work/failed.log" ||
    fail "configure without a compiler on the PATH fails for another reason: $(<"$work/failed.log")"

release() { # SOURCE OUTPUT: the release workflow's program in SOURCE, copied to OUTPUT
    (cd "$1" && cmake --workflow --preset release) >"$work/release.log" 2>&1 ||
        fail "the release workflow fails: $(<"$work/release.log")"
    cp "$1/build/release/ohm" "$2"
}
release "$work/source" "$work/after-failed"
CXXFLAGS=${1-${CXXFLAGS-}} release "$work/fresh-source" "$work/fresh"
cmp --silent "$work/after-failed" "$work/fresh" ||
    fail "after a configure that found no compiler, the release build differs from a fresh one"
echo "$ohm_check: a configure that found no compiler leaves nothing behind that changes the program"
