#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_syscalls.sh BINARY REPORT
# Runs BINARY under strace, standard output on /dev/null: its system calls
# on standard output must be one write for each line of REPORT, whole and in
# order, then one close that succeeds. Looking at the descriptor first
# (fstat, ioctl, fcntl, lseek) is allowed; anything after the close is not.
# Then with that close, and every close after it, failing with EINTR: the
# same writes and one close, as Linux frees the descriptor even then and a
# second close could close one opened meanwhile; one line on standard error
# and status 1.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: check_syscalls.sh BINARY REPORT" >&2
    exit 2
fi
binary=$1
require_tools strace:strace
strace=$(command -v strace)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The report's writes as strace shows them: \, " and newlines escaped, and
# lengths in bytes (LC_ALL=C).
writes=()
longest=1
mapfile lines <"$2"
for line in "${lines[@]}"; do
    quoted=${line//\\/\\\\}
    quoted=${quoted//\"/\\\"}
    writes+=("write(1</dev/null>, \"${quoted//$'\n'/\\n}\", ${#line}) = ${#line}")
    ((${#line} <= longest)) || longest=${#line}
done

# The calls traced, without process IDs and the padding before " = ".
calls() { sed -E 's/^[0-9]+ +//; s/[)] +(= [^"]*)$/) \1/' "$work/trace"; }

# A call is on standard output where it names descriptor 1 open (-y shows
# 1</dev/null>), or closed as its first argument or as dup2's or dup3's
# target.
run() { # WHAT STATUS ERRORS CLOSE_RESULT [STRACE_OPTION...]
    local status=0 expected got
    # Nothing of the tester's environment reaches the program: a library
    # preloaded there (faketime's, say) makes calls of its own. And
    # LeakSanitizer cannot work under ptrace.
    env -i ASAN_OPTIONS=detect_leaks=0 "$strace" -f -y -qq -s "$longest" -e signal=none "${@:5}" \
        -o "$work/trace" "$binary" >/dev/null 2>"$work/errors" || status=$?
    expected=$(printf '%s\n' "${writes[@]}" "close(1</dev/null>) $4")
    got=$(calls | awk '
        /^exit(_group)?[(]/ || !(/[([ ]1</ || /^[a-z0-9_]+[(]1[,)]/ || /^dup[23][(][^,]*, 1[,)]/) { next }
        !closed && /^(fstat|newfstatat|statx|ioctl|fcntl|lseek)[(]/ { next }
        /^close[(]1[<)]/ { closed = 1 }
        { print }')
    [[ $got == "$expected" ]] || fail "$binary, $1: its calls on standard output are"$'\n'"$got"$'\n'"not"$'\n'"$expected"
    [[ $(cat "$work/errors" && echo .) == "$3." ]] ||
        fail "$binary, $1: standard error holds $(printf %q "$(cat "$work/errors")"), not $(printf %q "$3")"
    ((status == $2)) || fail "$binary, $1: exit status $status, not $2"
}

run "as it is" 0 "" "= 0"
# The dynamic loader gives up when a close of its own fails: the failing
# starts at the how-manyth close that ohm's of standard output is.
nth=$(calls | grep -E '^close[(]' | grep -nE -m 1 '^close[(]1[<)]' | cut -d: -f1)
run "with close failing with EINTR" 1 $'ohm: write error: Interrupted system call\n' \
    "= -1 EINTR (Interrupted system call) (INJECTED)" -e "inject=close:error=EINTR:when=$nth+"
echo "$ohm_check: ${#writes[@]} writes, one a line, then one close; with that close failing with EINTR, no second close, one line on standard error and status 1"
