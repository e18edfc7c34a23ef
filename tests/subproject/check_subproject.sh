#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_subproject.sh
# Configures, builds, installs and packages tests/subproject, a parent
# project with ohm as its subproject, and fails unless ohm adds only its
# target: configure warns about nothing, the parent's own targets named
# like ohm's build, its own programs compile and link as they do without
# ohm, $<TARGET_FILE:ohm> prints the report, the parent has no tests of
# ohm's, and its install and its package hold only its own file, under its
# own name and maintainer.
set -euo pipefail
cd "$(dirname "$0")/../.."

# shellcheck source=SCRIPTDIR/../lib.sh
source tests/lib.sh
require_tools cmake:cmake ctest:cmake cpack:cmake tar:tar cmp:diffutils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build=$work/build

if ! cmake -S tests/subproject -B "$build" -DOHM_SOURCE_DIR="$PWD" >"$work/configure.log" 2>&1; then
    cat "$work/configure.log" >&2
    fail "the parent project does not configure"
fi
if grep -i -B2 -A4 'warning' "$work/configure.log" >&2; then
    fail "configuring the parent project warns"
fi
cmake --build "$build" --target all man_page debian_changelog package_checks >/dev/null

# The parent's own programs compile and link with the same command lines,
# and come out of the same ELF type, as in the parent without ohm.
alone=$work/alone
cmake -S tests/subproject -B "$alone" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake -S tests/subproject -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$alone" >/dev/null
cmake --build "$build" >/dev/null
parent_command() { # BUILD PROGRAM: its compile command, then its link command
    grep -A2 "\"command\": .*CMakeFiles/$2[.]dir/" "$1/compile_commands.json" | grep '"command"'
    cat "$1/CMakeFiles/$2.dir/link.txt"
}
for program in parent_pic_on parent_pic_off parent_default; do
    if [[ $(parent_command "$alone" "$program") != "$(parent_command "$build" "$program")" ]]; then
        diff <(parent_command "$alone" "$program") <(parent_command "$build" "$program") >&2 || true
        fail "ohm changes how the parent's $program compiles or links"
    fi
    if command -v readelf >/dev/null; then
        type_alone=$(readelf --file-header "$alone/$program" | grep 'Type:')
        type_beside=$(readelf --file-header "$build/$program" | grep 'Type:')
        [[ $type_alone == "$type_beside" ]] || fail "the parent's $program is $type_beside beside ohm, $type_alone without"
    fi
done
cmp --silent "$build/report.txt" tests/report.txt || fail "\$<TARGET_FILE:ohm> does not print the report"
tests=$(ctest --test-dir "$build" --show-only=json-v1 | grep -c '"name"' || true)
[[ $tests -eq 0 ]] || fail "the parent project has $tests tests of ohm's"

cmake --install "$build" --prefix "$work/install" >/dev/null
installed=$(cd "$work/install" && find . ! -type d | sort | paste -sd ' ')
[[ $installed == "./share/parent/report.txt" ]] || fail "the parent's install holds: $installed"

(cd "$build" && cpack -B "$work/package" >/dev/null)
packages=$(cd "$work/package" && find . -maxdepth 1 -type f | sort | paste -sd ' ')
[[ $packages == "./parent-2.0.0-Linux.tar.gz" ]] || fail "the parent's packages are: $packages"
members=$(tar -tzf "$work/package/parent-2.0.0-Linux.tar.gz" | grep -v '/$' | paste -sd ' ')
[[ $members == "parent-2.0.0-Linux/share/parent/report.txt" ]] || fail "the parent's package holds: $members"
grep -q 'set(CPACK_PACKAGE_CONTACT "Parent Maintainer <maintainer@example.org>")' \
    "$build/CPackConfig.cmake" || fail "the parent's package has another maintainer"
echo "check_subproject: as a subproject, ohm adds only its target"
