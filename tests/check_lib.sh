#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_lib.sh [LIB]
# Checks the helpers of LIB (lib.sh beside this) that every check script
# ends with: fail, skip, require_tools and must_fail must each end with
# their status and say their one line, and skip must leave its reason
# under the test's name. This check ends through none of them, so that a
# broken helper cannot pass it.
set -euo pipefail

lib=$(realpath "${1:-$(dirname "$0")/lib.sh}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS LINE REASONS SCRIPT: runs SCRIPT after sourcing lib.sh as a
# check named probe, and requires that it ends with STATUS, its standard
# error is LINE and its file in the folder of skip reasons holds REASONS.
expect() {
    local status=0 said reasons=''
    rm -rf "$work/reasons"
    mkdir "$work/reasons"
    printf 'source %q; %s\n' "$lib" "$4" >"$work/probe.sh"
    said=$(OHM_SKIP_REASONS=$work/reasons OHM_TEST_NAME=Probe/Test bash "$work/probe.sh" 2>&1 \
        >/dev/null) || status=$?
    [[ ! -e $work/reasons/Probe+Test ]] || reasons=$(<"$work/reasons/Probe+Test")
    if [[ $status != "$1" || $said != "$2" || $reasons != "$3" ]]; then
        # On one line, so that nothing it quotes starts one, as a skip's does.
        said=${said//$'\n'/\\n} reasons=${reasons//$'\n'/\\n}
        echo "check_lib: \"$4\" ended with $status, said \"$said\" and left \"$reasons\";" \
            "expected $1, \"$2\" and \"$3\"" >&2
        failures=$((failures + 1))
    fi
}

expect 1 'probe: it broke' '' 'fail "it broke"; echo after'
expect 77 '[  SKIPPED ] probe: no disk' 'Probe/Test: no disk' 'skip "no disk"; echo after'
expect 0 'present' '' 'require_tools bash:bash sh:dash; echo present >&2'
expect 0 '' '' 'echo "standard output, which is no message"'
# A worktree's .git is a file.
mkdir "$work/worktree" && touch "$work/worktree/.git"
expect 0 '' '' "ohm_source_dir='$work/worktree'; require_git_checkout"
# shellcheck disable=SC2016 # the probe expands it, after lib.sh sets it
LC_ALL=de_DE.UTF-8 expect 0 'C' '' 'echo "$LC_ALL" >&2'
expect 77 '[  SKIPPED ] probe: it needs ohm-no-such-tool (Debian package ohm-none)' \
    'Probe/Test: it needs ohm-no-such-tool (Debian package ohm-none)' \
    'require_tools bash:bash ohm-no-such-tool:ohm-none; echo after'

expect 1 "probe: passed a broken input, which must fail with 'no disk': true" '' 'must_fail "no disk" true'
expect 1 $'probe: it broke\nprobe: failed without saying \'no disk\': fail it broke' '' \
    'must_fail "no disk" fail "it broke"'
expect 0 'after' '' 'must_fail "no disk" sh -c "echo no disk >&2; exit 1"; echo after >&2'

if ((failures > 0)); then
    exit 1
fi
echo "check_lib: fail, skip, require_tools and must_fail end as they must and say so"
