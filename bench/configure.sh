#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: bench/configure.sh [RUNS]
# A plain configure of ohm, timed by hyperfine beside one of a project with
# a single target, which is about the least CMake can do: ohm's should take
# no more than twice as long.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/one"
printf 'cmake_minimum_required(VERSION 3.25)\nproject(one LANGUAGES CXX)\nadd_executable(one one.cpp)\n' \
    >"$work/one/CMakeLists.txt"
echo 'int main() { return 0; }' >"$work/one/one.cpp"
hyperfine --warmup 2 --runs "${1:-20}" --prepare "rm -rf $(printf %q "$work/build")" \
    --command-name "one-target project" "cmake -S $(printf %q "$work/one") -B $(printf %q "$work/build")" \
    --command-name ohm "cmake -S $(printf %q "$PWD") -B $(printf %q "$work/build")"
