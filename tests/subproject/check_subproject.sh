#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_subproject.sh
# Configures, builds, installs and packages tests/subproject, a parent
# project with ohm as its subproject, and fails unless ohm adds only its
# target: configure warns about nothing, the parent's program compiles and
# links as it does without ohm, $<TARGET_FILE:ohm> prints the report, the
# parent has no tests of ohm's, and its install and its package hold only
# its own file.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake ctest:cmake cpack:cmake tar:tar cmp:diffutils
parent=$ohm_tests/subproject
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() { # BUILD [ARGUMENT...]
    local build=$1
    shift
    cmake -S "$parent" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$build.log" 2>&1 ||
        fail "the parent project does not configure: $(<"$build.log")"
    ! grep -qi 'warning' "$build.log" || fail "configuring the parent project warns: $(<"$build.log")"
    cmake --build "$build" >/dev/null
}
configure "$work/alone"
configure "$work/build" -DOHM_SOURCE_DIR="$ohm_source_dir"

commands() { # BUILD: how the parent's program compiles and links
    grep '"command": .*CMakeFiles/parent[.]dir/' "$1/compile_commands.json"
    cat "$1/CMakeFiles/parent.dir/link.txt"
}
[[ $(commands "$work/alone") == "$(commands "$work/build")" ]] ||
    fail "ohm changes how the parent's program compiles or links: $(diff <(commands "$work/alone") <(commands "$work/build"))"
cmp --silent "$work/build/report.txt" "$ohm_report" || fail "\$<TARGET_FILE:ohm> does not print the report"
tests=$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')
[[ $tests == 0 ]] || fail "the parent project has $tests tests of ohm's"

cmake --install "$work/build" --prefix "$work/install" >/dev/null
installed=$(cd "$work/install" && find . ! -type d)
[[ $installed == "./share/parent/report.txt" ]] || fail "the parent's install holds: $installed"
(cd "$work/build" && cpack -B "$work/package" >/dev/null)
members=$(tar -tzf "$work/package/parent-2.0.0-Linux.tar.gz" | grep -v '/$')
[[ $members == "parent-2.0.0-Linux/share/parent/report.txt" ]] || fail "the parent's package holds: $members"
echo "$ohm_check: as a subproject, ohm adds only its target"
