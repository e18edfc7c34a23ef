#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening_verdict.sh PROTECTIONS BINARY [LACKING...]
# check_hardening.sh must pass BINARY, or, given what it lacks, fail it
# (status 1) with a line for each LACKING, in that order, and no other.
# Where it skips, this skips with it.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

binary=$2
status=0
said=$("$ohm_tests/binary/check_hardening.sh" "$1" "$binary" 2>&1 >/dev/null) || status=$?
shift 2
((status != 77)) || { echo "$said" >&2 && exit 77; }
lacking=("${@/#/"$binary: not hardened: "}")
mapfile -t lines < <([[ -z $said ]] || echo "$said")
right=$((status == ($# > 0) && ${#lines[@]} == $#))
# A line may say more after what is lacking, such as the switch found.
for i in "${!lacking[@]}"; do
    [[ ${lines[i]-} == "${lacking[i]}"* ]] || right=0
done
must="pass it"
(($# == 0)) || must="fail it (status 1), saying:"$'\n'"$(printf '%s\n' "${lacking[@]}")"
((right)) || fail "the hardening check ended with status $status for $binary, saying:"$'\n'"${said:-nothing}"$'\n'"It must $must"
echo "$ohm_check: the hardening check's verdict on $binary is right${said:+:$'\n'$said}"
