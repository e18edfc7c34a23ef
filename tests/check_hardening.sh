#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening.sh BINARY
# Fails unless BINARY carries the hardening of a release build of ohm:
# position independent, full RELRO, a non-executable stack, and code built
# with stack protection, stack-clash protection, control-flow protection (on
# x86-64) and _FORTIFY_SOURCE. Reads the binary only, with readelf.
set -euo pipefail

binary=$1
header=$(readelf --file-header --wide "$binary")
segments=$(readelf --program-headers --wide "$binary")
dynamic=$(readelf --dynamic --wide "$binary")
switches=$(readelf --string-dump=.GCC.command.line "$binary" 2>/dev/null || true)
symbols=$(readelf --syms --wide "$binary")
missing=0

require() { # WHAT PATTERN TEXT
    if ! grep -Eq -e "$2" <<<"$3"; then
        echo "$binary: not hardened: $1" >&2
        missing=1
    fi
}

require "position-independent executable" 'Type: +DYN' "$header"
require "position-independent executable" 'FLAGS_1.* PIE' "$dynamic"
require "RELRO segment" 'GNU_RELRO' "$segments"
require "immediate binding (full RELRO)" 'BIND_NOW' "$dynamic"
require "non-executable stack" 'GNU_STACK( +0x[0-9a-f]+){5} +RW +0x' "$segments"
require "-fstack-protector-strong" '-fstack-protector-strong' "$switches"
require "-fstack-clash-protection" '-fstack-clash-protection' "$switches"
if grep -Eq 'Machine: +Advanced Micro Devices X86-64' <<<"$header"; then
    require "-fcf-protection" '-fcf-protection' "$switches"
fi
# Clang records -D in the switches; GCC does not, but its fortified fprintf
# leaves __fprintf_chk in the binary.
require "_FORTIFY_SOURCE" "_FORTIFY_SOURCE=[23]|__fprintf_chk\$" "$switches$symbols"

exit "$missing"
