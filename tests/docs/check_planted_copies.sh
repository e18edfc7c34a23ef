#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_planted_copies.sh [COPIES_CHECK]
# Checks COPIES_CHECK (check_report_copies.sh by default) on copies of the
# files it reads: as they are, it must pass them; with a report of other
# figures in the fixture, the README stating its size with a digit before
# it and CMakeLists.txt a figure before a line break, every copy is stale,
# and it must fail in one run naming each and nothing else; with a fourth
# figure, it must refuse the report.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
copies_check=${1:-$ohm_tests/docs/check_report_copies.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# The source tree may be read-only, and its copies with it.
for file in README.md CMakeLists.txt cmake/packaging.cmake doc/ohm.1.in bench/floor.c tests/report.txt; do
    mkdir -p "$tree/$(dirname "$file")"
    cp "$ohm_source_dir/$file" "$tree/$file"
done
chmod -R u+w "$tree"
copies_check() { # prints what the copies check says, then its status
    local status=0
    OHM_SKIP_REASONS='' "$copies_check" "$tree" 2>&1 || status=$?
    echo "status $status"
}

said=$(copies_check)
[[ $said == *"status 0" ]] || fail "the copies check fails the files as they are: $said"

# Each figure gets a digit more, so the report grows by three bytes.
sed 's/\([0-9]\)\([^0-9.]\)/\11\2/g' "$ohm_report" >"$tree/tests/report.txt"
figures() { grep -o '[0-9][0-9.]*[0-9]\|[0-9]' "$1" | paste -sd ' '; }
read -r -a old < <(figures "$ohm_report")
read -r -a new < <(figures "$tree/tests/report.txt")
bytes=$(wc -c <"$tree/tests/report.txt")
# A count that holds the report's is not the report's, and a line break
# between a figure and its unit leaves it a figure.
echo "1$bytes bytes" >>"$tree/README.md"
printf '9\nvolts\n' >>"$tree/CMakeLists.txt"
# Nor does each of roff's spaces between a figure and its unit.
printf '%s\n' '91\ volts' '92\~volts' '93\|volts' '94\^volts' '95\0volts' >>"$tree/doc/ohm.1.in"
said=$(copies_check)
windows_bytes=$((bytes + $(wc -l <"$tree/tests/report.txt")))
not_report="is not the report in tests/report.txt"
expected=("README.md's example $not_report" "doc/ohm.1.in's example $not_report"
    "what bench/floor.c writes $not_report"
    "README.md does not say the report is $bytes bytes")
# Every byte count the README states: the report's, and Windows's.
while read -r stated _; do
    expected+=("README.md says $stated bytes, not $bytes (or $windows_bytes on Windows)")
done < <(grep -o '\b[0-9]\+ bytes' "$tree/README.md" | sort -u)
# How many figures each file states, in the report's order.
units=(volts ohms amperes)
for stated in README.md:2 doc/ohm.1.in:2 CMakeLists.txt:2 cmake/packaging.cmake:3; do
    for ((index = 0; index < ${stated#*:}; index++)); do
        expected+=("${stated%:*} says ${old[index]} ${units[index]}, not ${new[index]}")
    done
done
expected+=("CMakeLists.txt says 9 volts, not ${new[0]}")
for figure in 91 92 93 94 95; do
    expected+=("doc/ohm.1.in says $figure volts, not ${new[0]}")
done
for index in 0 1 2; do
    expected+=("cmake/packaging.cmake does not say ${new[index]} ${units[index]}")
done
expected+=("the ${#expected[@]} copies named above are stale")
named=$(diff <(printf 'check_report_copies: %s\n' "${expected[@]}" | sort && echo "status 1") \
    <(sed '$d' <<<"$said" | sort && tail -n 1 <<<"$said")) ||
    fail "the copies check does not fail naming exactly the stale copies (<: expected, >: said):"$'\n'"$named"

echo 0 >>"$tree/tests/report.txt"
said=$(copies_check)
# It names the copies first, then stops at the figures.
[[ $said == *"check_report_copies: tests/report.txt states 4 numbers, not 3"$'\n'"status 1" ]] ||
    fail "the copies check does not refuse a report of four figures: $said"
echo "$ohm_check: the copies check passes the copies as they are, names each stale one and refuses four figures"
