#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_planted_copies.sh
# Checks check_report_copies.sh itself, on a copy of the files it reads:
# as they are, it must pass them; with a stale copy planted in each place
# it reads, it must fail (status 1) in one run and name every one of them.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cp:coreutils mkdir:coreutils sed:sed grep:grep cmp:diffutils

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

read_files=(README.md NEWS CMakeLists.txt cmake/packaging.cmake doc/ohm.1.in bench/floor.c
    tests/report.txt tests/lib.sh tests/docs/check_report_copies.sh)
for file in "${read_files[@]}"; do
    mkdir -p "$tree/$(dirname "$file")"
    cp "$ohm_source_dir/$file" "$tree/$file"
done
copies_check=$tree/tests/docs/check_report_copies.sh

status=0
said=$(OHM_SKIP_REASONS='' bash "$copies_check" 2>&1) || status=$?
((status == 0)) || fail "the copies check fails the files as they are (status $status), so no planted copy would show: $said"

# What is planted: a file, the sed script that makes a copy in it stale,
# and what the check must say of it.
plants=(
    "README.md|s/2[.]2 Ampere!/2,2 Ampere!/|the example in README.md is not the report"
    "README.md|s/^That is \([0-9]*\) bytes/That is 1\1 bytes/|README.md does not say that the report is"
    "README.md|s/ohm_[0-9][0-9.]*_/ohm_0.0.1_/|README.md names ohm_0.0.1_"
    "doc/ohm.1.in|s/2[.]2 Ampere!/2,2 Ampere!/|the example in doc/ohm.1.in is not the report"
    "doc/ohm.1.in|s/^[.]TH OHM 1 [^ ]*/.TH OHM 1 2000-01-01/|doc/ohm.1.in is dated 2000-01-01"
    "doc/ohm.1.in|s/voltage of 220 volts/voltage of 230\\\\ volts/|doc/ohm.1.in says 220 volts, 230 volts"
    "doc/ohm.1.in|s/resistance of 100 ohms/resistance of 110\\\\^ohms/|doc/ohm.1.in says 100 ohms, 110ohms"
    "bench/floor.c|s/2[.]2 Ampere!/2,2 Ampere!/|what bench/floor.c writes is not the report"
    "cmake/packaging.cmake|s/2[.]2 amperes/2,2 amperes/|cmake/packaging.cmake says 2 amperes"
    "CMakeLists.txt|s/ 220 volts/ 230 volts/|CMakeLists.txt says 230 volts"
)
for plant in "${plants[@]}"; do
    IFS='|' read -r file script _ <<<"$plant"
    cp "$tree/$file" "$tree/unplanted"
    sed -i "$script" "$tree/$file"
    ! cmp --silent "$tree/$file" "$tree/unplanted" ||
        fail "$file has nothing that \"$script\" changes, so nothing is planted there"
done

status=0
said=$(OHM_SKIP_REASONS='' bash "$copies_check" 2>&1) || status=$?
((status == 1)) || fail "the copies check ends with status $status for the planted stale copies, not 1: $said"
for plant in "${plants[@]}"; do
    IFS='|' read -r _ _ message <<<"$plant"
    grep -qF "check_report_copies: $message" <<<"$said" ||
        fail "the copies check does not say \"$message\"; it said: $said"
done
echo "$ohm_check: the copies check passes the files as they are and names each of ${#plants[@]} stale copies planted in them"
