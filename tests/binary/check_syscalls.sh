#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_syscalls.sh BINARY REPORT
# Runs BINARY under strace, standard output on /dev/null, and fails unless
# the system calls on standard output are exactly: one write for each line
# of REPORT, in order and each complete, then one close that succeeds.
# Looking at the descriptor before the first write (fstat, ioctl, fcntl,
# lseek) is allowed; anything on descriptor 1 after the close is not, nor is
# an extra write or a write by another call such as writev.
#
# Then runs it again with that close failing with EINTR, and every close
# after it. ohm must make the same writes and close standard output once:
# Linux frees the descriptor even when close reports EINTR, so a second
# close could close a descriptor opened meanwhile. It must then say so in
# one line on standard error and exit with status 1.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: check_syscalls.sh BINARY REPORT" >&2
    exit 2
fi
binary=$1
report=$2

if [[ -n ${OHM_EMULATOR:-} ]]; then
    skip "strace would trace the emulator ($OHM_EMULATOR), not ohm"
fi
require_tools strace:strace mktemp:coreutils

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The writes strace shows for the report, one a line: strace escapes
# backslashes, double quotes and newlines, and prints a string whole up to
# the length given with -s. Lengths are in bytes.
expected_writes=()
longest=1
spell_writes() {
    local line quoted lines
    mapfile lines <"$report"
    for line in "${lines[@]}"; do
        quoted=${line//\\/\\\\}
        quoted=${quoted//\"/\\\"}
        quoted=${quoted//$'\n'/\\n}
        expected_writes+=("write(1</dev/null>, \"$quoted\", ${#line}) = ${#line}")
        ((${#line} <= longest)) || longest=${#line}
    done
}
spell_writes

# A call names descriptor 1 as an open descriptor anywhere (an argument, a
# result, an array of them), or, closed, as the first argument or the target
# of dup2 and dup3. The exit status 1 is no descriptor.
open_stdout='[([ ]1<'
exits='^exit(_group)?[(]'
closed_stdout_first='^[a-z0-9_]+[(]1[,)]'
closed_stdout_target='^dup[23][(][^,]*, 1[,)]'
close_of_stdout='^close[(]1[<)]'
# What strace prints: a process ID first, and padding before " = ".
pid_first='^[0-9]+ +(.*)$'
padded_result='^(.*[)]) +(= .*)$'
looks_only='^(fstat|newfstatat|statx|ioctl|fcntl|lseek)[(]'

# The lines of the trace in TRACE, without process IDs and padding.
calls() { # TRACE
    local line
    while IFS= read -r line; do
        [[ $line =~ $pid_first ]] && line=${BASH_REMATCH[1]}
        [[ $line =~ $padded_result ]] && line="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
        printf '%s\n' "$line"
    done <"$1"
}

# The calls in TRACE on standard output, one a line.
stdout_calls() { # TRACE
    local line closed=0
    while IFS= read -r line; do
        if ! [[ $line =~ $open_stdout || $line =~ $closed_stdout_first ||
            $line =~ $closed_stdout_target ]] || [[ $line =~ $exits ]]; then
            continue
        fi
        if ((!closed)) && [[ $line =~ $looks_only ]]; then
            continue
        fi
        printf '%s\n' "$line"
        if [[ $line =~ $close_of_stdout ]]; then
            closed=1
        fi
    done < <(calls "$1")
}

# No line of strace holds a newline, so two lists of calls are equal when
# they are as lines.
joined() { local IFS=$'\n'; echo "$*"; }

# Runs BINARY under strace with OPTION..., standard output on /dev/null,
# and fails unless it makes the report's writes on standard output, then
# the close with CLOSE_RESULT, writes exactly ERRORS to standard error and
# exits with STATUS.
run() { # WHAT STATUS ERRORS CLOSE_RESULT [OPTION...]
    local what=$1 expected_status=$2 expected_errors=$3 close_result=$4
    shift 4
    local trace=$work/trace errors=$work/errors status=0
    # -f follows any child, -y shows each open descriptor with its file (a
    # closed one as the bare number), -s prints the longest line whole.
    strace -f -y -qq -s "$longest" -e signal=none "$@" -o "$trace" \
        "$binary" >/dev/null 2>"$errors" || status=$?

    local expected=("${expected_writes[@]}" "close(1</dev/null>) $close_result") got=()
    mapfile -t got < <(stdout_calls "$trace")
    if [[ $(joined "${got[@]}") != "$(joined "${expected[@]}")" ]]; then
        {
            echo "expected:"
            printf '    %s\n' "${expected[@]}"
            echo "got:"
            printf '    %s\n' "${got[@]}"
        } >&2
        fail "$binary, $what: unexpected system calls on standard output"
    fi
    # As it is, to the last newline.
    local errors_written
    errors_written=$(cat "$errors" && echo .)
    errors_written=${errors_written%.}
    if [[ $errors_written != "$expected_errors" ]]; then
        fail "$binary, $what: standard error holds $(printf '%q' "$errors_written"), not $(printf '%q' "$expected_errors")"
    fi
    if [[ $status -ne $expected_status ]]; then
        fail "$binary, $what: exit status $status, not $expected_status"
    fi
}

run "as it is" 0 "" "= 0"
# The dynamic loader gives up when a close of its own fails, so the
# injection starts at ohm's close of standard output: the how-manyth close
# that is, the plain run shows.
stdout_close=$(calls "$work/trace" | grep -E '^close[(]' | grep -nE -m 1 "$close_of_stdout" | cut -d: -f1)
run "with close failing with EINTR" 1 $'ohm: write error: Interrupted system call\n' \
    "= -1 EINTR (Interrupted system call) (INJECTED)" -e "inject=close:error=EINTR:when=$stdout_close+"
echo "check_syscalls: ${#expected_writes[@]} writes, one a line, then one close of standard output; with that close failing with EINTR, no second close, one line on standard error and status 1"
