#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening_verdict.sh PROTECTIONS BINARY [LACKING...]
# Checks check_hardening.sh itself, requiring PROTECTIONS: passes if it
# passes BINARY, or, given what BINARY lacks, if it fails BINARY naming
# exactly that: one line for each LACKING, in that order, and nothing else.
# Where the hardening check cannot judge and skips, this skips too, for
# the same reason.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -lt 2 ]]; then
    echo "usage: check_hardening_verdict.sh PROTECTIONS BINARY [LACKING...]" >&2
    exit 2
fi
protections=$1
binary=$2
shift 2
lacking=("$@")

# A skip is the hardening check's skip line with status 77, as it would
# be for CTest; its reason goes to the file of reasons once, from here.
status=0
verdict=$(OHM_SKIP_REASONS='' "$ohm_tests/binary/check_hardening.sh" "$protections" "$binary" \
    2>&1 >/dev/null) || status=$?
if ((status == 77)) && [[ $verdict == *"$ohm_skip_line"* ]]; then
    skip "the hardening check cannot judge $binary: ${verdict##*"$ohm_skip_line"}"
fi
if ((${#lacking[@]} == 0)); then
    if ((status != 0)); then
        fail "the hardening check fails $binary, built with every protection (status $status): $verdict"
    fi
else
    expected=$(printf '%s\n' "${lacking[@]/#/"$binary: not hardened: "}")
    if ((status != 1)); then
        fail "the hardening check ends with status $status for $binary, which lacks ${lacking[0]}; it must fail it (status 1), saying:"$'\n'"$expected"
    fi
    # Each line of the verdict names one thing lacking, and may say more
    # after it, such as the switch the code was compiled with.
    mapfile -t lines <<<"$verdict"
    wrong=$((${#lines[@]} != ${#lacking[@]}))
    for i in "${!lacking[@]}"; do
        [[ ${lines[i]-} == "$binary: not hardened: ${lacking[i]}"* ]] || wrong=1
    done
    if ((wrong)); then
        fail "the hardening check must fail $binary saying:"$'\n'"$expected"$'\n'"It said:"$'\n'"$verdict"
    fi
fi
echo "$ohm_check: $binary: the hardening check's verdict is right"
