#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_report_copies.sh [ROOT]
# ROOT/tests/report.txt (ROOT: the source tree by default) is the report;
# the documents hold copies of it, which this check reads and names every
# stale one of in one run: README.md's first fenced block and every "N
# bytes" in it (the report's size, or its size in Windows's text mode);
# doc/ohm.1.in's first .EX block, which an empty line follows; the string
# literals of bench/floor.c, joined; and every number of volts, ohms or
# amperes in README.md, doc/ohm.1.in, CMakeLists.txt and
# cmake/packaging.cmake, which the last must state all three of.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
root=${1:-$ohm_source_dir}
report=$root/tests/report.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stale=0
say() { # MESSAGE: one stale copy, named; the check goes on to the next
    echo "$ohm_check: $1" >&2
    stale=$((stale + 1))
}
is_report() { # WHAT FILE
    cmp --silent "$report" "$2" || say "$1 is not the report in tests/report.txt"
}

awk '/^```/ { if (inside) exit; inside = 1; next } inside' "$root/README.md" >"$work/README"
is_report "README.md's example" "$work/README"
awk '/^\.EX$/ { inside = 1; next } /^\.EE$/ && inside { exit } inside' "$root/doc/ohm.1.in" >"$work/man"
echo >>"$work/man"
is_report "doc/ohm.1.in's example" "$work/man"
grep -o '"\([^"\\]\|\\.\)*"' "$root/bench/floor.c" | while read -r literal; do
    printf '%b' "${literal:1:-1}"
done >"$work/floor"
is_report "what bench/floor.c writes" "$work/floor"

bytes=$(wc -c <"$report")
windows_bytes=$((bytes + $(wc -l <"$report")))
grep -q "\b$bytes bytes" "$root/README.md" || say "README.md does not say the report is $bytes bytes"
while read -r said _; do
    [[ $said == "$bytes" || $said == "$windows_bytes" ]] ||
        say "README.md says $said bytes, not $bytes (or $windows_bytes on Windows)"
done < <(grep -o '\b[0-9]\+ bytes' "$root/README.md" | sort -u)

# The figures, in the order the report states them; roff's spaces
# (\  \~ \| \^ \0) and line breaks count as what a reader sees.
read -r -a figures < <(grep -o '[0-9][0-9.]*[0-9]\|[0-9]' "$report" | paste -sd ' ')
((${#figures[@]} == 3)) || fail "tests/report.txt states ${#figures[@]} numbers, not 3"
units=(volts ohms amperes)
for file in README.md doc/ohm.1.in CMakeLists.txt cmake/packaging.cmake; do
    text=$(sed 's/\\[ ~|^0]/ /g' "$root/$file" | tr -s ' \n' ' ')
    for index in 0 1 2; do
        unit=${units[index]} figure=${figures[index]}
        for said in $(grep -o "[0-9][0-9.]* \?$unit\b" <<<"$text" | tr -d ' ' | sort -u); do
            [[ $said == "$figure$unit" ]] || say "$file says ${said%"$unit"} $unit, not $figure"
        done
        if [[ $file == cmake/packaging.cmake && $text != *"$figure $unit"* ]]; then
            say "$file does not say $figure $unit"
        fi
    done
done

((stale == 0)) || fail "the $stale copies named above are stale"
echo "$ohm_check: every copy of the report and its figures is tests/report.txt's"
