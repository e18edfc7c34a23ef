#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_syscalls.sh BINARY REPORT
# Runs BINARY under strace, standard output on /dev/null, and fails unless
# its system calls on standard output are exactly one write for each line of
# REPORT, whole and in order, then one close that succeeds. Looking at the
# descriptor first (fstat, ioctl, fcntl, lseek) is allowed; anything on it
# after the close is not, nor is an extra write or a writev.
#
# Then runs it with that close, and every close after it, failing with
# EINTR. ohm must make the same writes and close standard output once, as
# Linux frees the descriptor even then, and a second close could close one
# opened meanwhile; and it must say so in one line and exit with status 1.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: check_syscalls.sh BINARY REPORT" >&2
    exit 2
fi
binary=$1
if [[ -n ${OHM_EMULATOR:-} ]]; then
    skip "strace would trace the emulator ($OHM_EMULATOR), not ohm"
fi
require_tools strace:strace
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The report's writes as strace shows them: backslashes, double quotes and
# newlines escaped, and lengths in bytes (LC_ALL=C).
writes=()
longest=1
mapfile lines <"$2"
for line in "${lines[@]}"; do
    quoted=${line//\\/\\\\}
    quoted=${quoted//\"/\\\"}
    writes+=("write(1</dev/null>, \"${quoted//$'\n'/\\n}\", ${#line}) = ${#line}")
    ((${#line} <= longest)) || longest=${#line}
done

# The traced calls, without process IDs and the padding before " = ".
calls() {
    sed -E 's/^[0-9]+ +//; s/[)] +(= [^"]*)$/) \1/' "$work/trace"
}

# Runs BINARY under strace with OPTION... and fails unless it makes the
# report's writes, then the close with CLOSE_RESULT, says ERRORS on
# standard error and ends with STATUS. A call is on standard output where
# it names descriptor 1 open (-y shows it as 1</dev/null>), or closed as
# its first argument or as the target of dup2 or dup3.
run() { # WHAT STATUS ERRORS CLOSE_RESULT [OPTION...]
    local status=0 expected got
    strace -f -y -qq -s "$longest" -e signal=none "${@:5}" -o "$work/trace" \
        "$binary" >/dev/null 2>"$work/errors" || status=$?
    expected=$(printf '%s\n' "${writes[@]}" "close(1</dev/null>) $4")
    got=$(calls | awk '
        /^exit(_group)?[(]/ || !(/[([ ]1</ || /^[a-z0-9_]+[(]1[,)]/ || /^dup[23][(][^,]*, 1[,)]/) { next }
        !closed && /^(fstat|newfstatat|statx|ioctl|fcntl|lseek)[(]/ { next }
        /^close[(]1[<)]/ { closed = 1 }
        { print }')
    if [[ $got != "$expected" ]]; then
        fail "$binary, $1: the system calls on standard output are"$'\n'"$got"$'\n'"not"$'\n'"$expected"
    fi
    if [[ $(cat "$work/errors" && echo .) != "$3." ]]; then
        fail "$binary, $1: standard error holds $(printf %q "$(cat "$work/errors")"), not $(printf %q "$3")"
    fi
    if ((status != $2)); then
        fail "$binary, $1: exit status $status, not $2"
    fi
}

run "as it is" 0 "" "= 0"
# The dynamic loader gives up when a close of its own fails, so the failing
# starts at ohm's close of standard output, the how-manyth close the plain
# run shows.
nth=$(calls | grep -E '^close[(]' | grep -nE -m 1 '^close[(]1[<)]' | cut -d: -f1)
run "with close failing with EINTR" 1 $'ohm: write error: Interrupted system call\n' \
    "= -1 EINTR (Interrupted system call) (INJECTED)" -e "inject=close:error=EINTR:when=$nth+"
echo "$ohm_check: ${#writes[@]} writes, one a line, then one close; with that close failing with EINTR, no second close, one line on standard error and status 1"
