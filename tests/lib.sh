# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Sourced by every check script. A check ends in one of three ways: it
# passes, it fails in one line on standard error (status 1), or it lacks
# what it needs and skips, saying why in a line that CTest knows (status
# 77). It finds out what it lacks before it does anything, so that nothing
# fails less clearly halfway through.

# The checks read what readelf, strace, git and the like print, in
# English, whatever language the tester's desktop speaks.
export LC_ALL=C

ohm_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The name each message starts with: the check script's own, without .sh.
ohm_check=$(basename "$0" .sh)
ohm_source_dir=$(dirname "$ohm_tests")
# The report ohm prints, byte for byte, for the scripts that source this.
# shellcheck disable=SC2034
ohm_report=$ohm_tests/report.txt

# skip REASON
# CTest knows a skip by the line it starts with (SKIP_REGULAR_EXPRESSION),
# not by the status 77 alone, which a failure could end with too. Where
# CTest runs the check, the reason also goes, under the test's name
# (OHM_TEST_NAME), into a file of its own in the folder of skip reasons
# (OHM_SKIP_REASONS), which CTest prints after its summary: tests that run
# side by side then write no line into another's.
skip() {
    echo "[  SKIPPED ] $ohm_check: $1" >&2
    if [[ -n ${OHM_SKIP_REASONS:-} ]]; then
        echo "$OHM_TEST_NAME: $1" >"$OHM_SKIP_REASONS/${OHM_TEST_NAME//\//+}"
    fi
    exit 77
}

# fail MESSAGE
fail() {
    echo "$ohm_check: $1" >&2
    exit 1
}

# require_tools TOOL:PACKAGE...
# Skips unless every TOOL is on the PATH, naming each that is not with the
# Debian package that has it.
require_tools() {
    local tool absent=()
    for tool in "$@"; do
        if ! command -v "${tool%%:*}" >/dev/null; then
            absent+=("${tool%%:*} (Debian package ${tool#*:})")
        fi
    done
    if ((${#absent[@]} > 0)); then
        local named
        printf -v named '%s, ' "${absent[@]}"
        skip "it needs ${named%, }"
    fi
}

# must_fail MESSAGE COMMAND...
# For a check's own broken inputs: fails unless COMMAND, in a subshell of
# its own, fails saying MESSAGE.
must_fail() {
    local said
    if said=$("${@:2}" 2>&1); then
        fail "passed a broken input, which must fail with '$1': ${*:2}"
    fi
    [[ $said == *"$1"* ]] || { echo "$said" >&2; fail "failed without saying '$1': ${*:2}"; }
}

# require_git_checkout
# For a check that packages the last commit: an unpacked source tarball has
# none. A checkout is what the packaging takes for one, a .git beside the
# sources (a folder, or a file in a worktree).
require_git_checkout() {
    if [[ ! -e $ohm_source_dir/.git ]]; then
        skip "$ohm_source_dir is no git checkout (an unpacked source tarball, say), and the check packages the last commit"
    fi
}
