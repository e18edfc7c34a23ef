#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_subproject.sh
# Configures, builds, installs and packages tests/subproject, a parent
# project with ohm as its subproject, and fails unless ohm adds only its
# target: configure warns about nothing, the parent's program compiles and
# links as it does without ohm, $<TARGET_FILE:ohm> prints the report, the
# parent, with BUILD_TESTING on, has no tests of ohm's (and has them, with
# an ohm that adds them wherever it is), and its install and its package
# hold only its own file.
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
if (configure "$work/warned" -DOHM_NOTHING_READS_THIS=1) 2>/dev/null; then
    fail "a configure of the parent project that warns passes for one that does not"
fi
configure "$work/build" -DOHM_SOURCE_DIR="$ohm_source_dir"

commands() { # BUILD: how the parent's program compiles and links
    grep '"command": .*CMakeFiles/parent[.]dir/' "$1/compile_commands.json"
    cat "$1/CMakeFiles/parent.dir/link.txt"
}
[[ $(commands "$work/alone") == "$(commands "$work/build")" ]] ||
    fail "ohm changes how the parent's program compiles or links: $(diff <(commands "$work/alone") <(commands "$work/build"))"
cmp --silent "$work/build/report.txt" "$ohm_report" || fail "\$<TARGET_FILE:ohm> does not print the report"
no_tests_of_ohm() { # BUILD
    grep -qx 'BUILD_TESTING:BOOL=ON' "$1/CMakeCache.txt" ||
        fail "the parent project does not turn BUILD_TESTING on, and so would not show tests of ohm's"
    tests=$(ctest --test-dir "$1" -N | sed -n 's/^Total Tests: //p')
    [[ $tests == 0 ]] || fail "the parent project has $tests tests of ohm's"
}
no_tests_of_ohm "$work/build"
# And an ohm that adds its tests wherever it is must be seen to.
mkdir "$work/leaky"
tar -C "$ohm_source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/leaky" -xf -
sed -i 's/^if(PROJECT_IS_TOP_LEVEL)$/if(TRUE)/' "$work/leaky/CMakeLists.txt"
cmake -S "$parent" -B "$work/leaky-build" -DOHM_SOURCE_DIR="$work/leaky" >"$work/leaky.log" 2>&1 ||
    fail "the parent project does not configure with an ohm that adds its tests: $(<"$work/leaky.log")"
if (no_tests_of_ohm "$work/leaky-build") 2>/dev/null; then
    fail "the parent project shows no tests of an ohm that adds its tests wherever it is"
fi

installs_its_own_file() { # BUILD
    cmake --install "$1" --prefix "$1-install" >/dev/null
    installed=$(cd "$1-install" && find . ! -type d)
    [[ $installed == "./share/parent/report.txt" ]] || fail "the parent's install holds: $installed"
}
installs_its_own_file "$work/build"
# And that ohm, which installs itself too, must be seen to.
cmake --build "$work/leaky-build" >/dev/null
if (installs_its_own_file "$work/leaky-build") 2>/dev/null; then
    fail "the parent's install holds only its own file with an ohm that installs itself wherever it is"
fi
(cd "$work/build" && cpack -B "$work/package" >/dev/null)
members=$(tar -tzf "$work/package/parent-2.0.0-Linux.tar.gz" | grep -v '/$')
[[ $members == "parent-2.0.0-Linux/share/parent/report.txt" ]] || fail "the parent's package holds: $members"
echo "$ohm_check: as a subproject, ohm adds only its target"
