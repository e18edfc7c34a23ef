#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_syscalls.sh BINARY
# Runs BINARY under strace, standard output on /dev/null, and fails unless
# the system calls on standard output are exactly: one write for each line
# of the report, in order and each complete, then one close that succeeds.
# Looking at the descriptor before the first write (fstat, ioctl, fcntl,
# lseek) is allowed; anything on descriptor 1 after the close is not, nor is
# a fifth write or a write by another call such as writev.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: check_syscalls.sh BINARY" >&2
    exit 2
fi
binary=$1

source "$(dirname "$0")/require_tools.sh"
require_tools check_syscalls strace:strace mktemp:coreutils

trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

# -f follows any child, -y shows each open descriptor with its file (a
# closed one as the bare number), -s 64 prints the longest line whole.
if ! strace -f -y -qq -s 64 -e signal=none -o "$trace" "$binary" >/dev/null; then
    echo "check_syscalls: $binary failed under strace" >&2
    exit 1
fi

expected=(
    'write(1</dev/null>, "Bei einer Spannung von 220 Volt\n", 32) = 32'
    'write(1</dev/null>, "und einem Widerstand von 100 Ohm\n", 33) = 33'
    'write(1</dev/null>, "betraegt die Stromstaerke 2.2 Ampere!\n", 38) = 38'
    'write(1</dev/null>, "\n", 1) = 1'
    'close(1</dev/null>) = 0'
)

# A call names descriptor 1 as an open descriptor anywhere (an argument, a
# result, an array of them), or, closed, as the first argument or the target
# of dup2 and dup3.
open_stdout='[([ ]1<'
closed_stdout_first='^[a-z0-9_]+[(]1[,)]'
closed_stdout_target='^dup[23][(][^,]*, 1[,)]'
# What strace prints: a process ID first, and padding before " = ".
pid_first='^[0-9]+ +(.*)$'
padded_result='^(.*[)]) +(= .*)$'
looks_only='^(fstat|newfstatat|statx|ioctl|fcntl|lseek)[(]'

calls=()
closed=0
while IFS= read -r line; do
    [[ $line =~ $pid_first ]] && line=${BASH_REMATCH[1]}
    [[ $line =~ $padded_result ]] && line="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
    if ! [[ $line =~ $open_stdout || $line =~ $closed_stdout_first ||
        $line =~ $closed_stdout_target ]]; then
        continue
    fi
    if ((!closed)) && [[ $line =~ $looks_only ]]; then
        continue
    fi
    calls+=("$line")
    if [[ $line == close\(* ]]; then
        closed=1
    fi
done <"$trace"

# No line of strace holds a newline, so the lists are equal when they are as
# lines.
joined() { local IFS=$'\n'; echo "$*"; }
if [[ $(joined "${calls[@]}") != "$(joined "${expected[@]}")" ]]; then
    {
        echo "check_syscalls: $binary: unexpected system calls on standard output"
        echo "expected:"
        printf '    %s\n' "${expected[@]}"
        echo "got:"
        printf '    %s\n' "${calls[@]}"
    } >&2
    exit 1
fi
echo "check_syscalls: four writes, one a line, then one close of standard output"
