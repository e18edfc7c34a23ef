#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening_verdict.sh BINARY [LACKING]
# Checks check_hardening.sh itself: passes if it passes BINARY, or, given
# LACKING, if it fails BINARY with one line, the one that names LACKING as
# what BINARY lacks. Where the hardening check cannot judge and skips, this
# skips too, for the same reason.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: check_hardening_verdict.sh BINARY [LACKING]" >&2
    exit 2
fi
binary=$1
lacking=${2-}

status=0
verdict=$("$ohm_tests/binary/check_hardening.sh" "$binary" 2>&1 >/dev/null) || status=$?
if ((status == 77)); then
    skip "the hardening check skipped: $verdict"
elif [[ -z $lacking ]]; then
    if ((status != 0)); then
        fail "the hardening check fails $binary, built with every protection (status $status): $verdict"
    fi
elif ((status != 1)); then
    fail "the hardening check ends with status $status for $binary, built without $lacking; it must fail it (status 1)${verdict:+: $verdict}"
elif [[ $verdict != "$binary: not hardened: $lacking"* || $verdict == *$'\n'* ]]; then
    fail "the hardening check must fail $binary, built without $lacking, for that alone; it said: $verdict"
fi
echo "$ohm_check: $binary: the hardening check's verdict is right"
