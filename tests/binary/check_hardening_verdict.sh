#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening_verdict.sh STATUS [LINE...] -- ARGUMENT...
# check_hardening.sh ARGUMENT... must end with STATUS and say on standard
# error one line for each LINE, starting with it, in that order, and no
# other line: a lacking protection more, or a skip, is a wrong verdict.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

expected_status=$1
shift
expected=()
while [[ $1 != -- ]]; do
    expected+=("$1")
    shift
done
shift
status=0
# A skip of the check's own is its verdict here, not this test's skip.
said=$(OHM_SKIP_REASONS='' "$ohm_tests/binary/check_hardening.sh" "$@" 2>&1 >/dev/null) || status=$?
mapfile -t lines < <([[ -z $said ]] || echo "$said")
right=$((status == expected_status && ${#lines[@]} == ${#expected[@]}))
# A line may say more after what is expected, such as the switch found.
for i in "${!expected[@]}"; do
    [[ ${lines[i]-} == "${expected[i]}"* ]] || right=0
done
# What was said, indented, so that CTest takes no line the check said for
# a skip of this test.
saying() {
    if (($# == 0)); then
        echo "saying nothing"
    else
        echo "saying:"
        printf '    %s\n' "$@"
    fi
}
((right)) || fail "check_hardening.sh $* ended with status $status, $(saying "${lines[@]}")
It must end with status $expected_status, $(saying "${expected[@]}")"
echo "$ohm_check: check_hardening.sh $* ended with status $status, as it must, $(saying "${lines[@]}")"
