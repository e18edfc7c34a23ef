#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening.sh BINARY
# Fails unless BINARY, as built and not stripped, carries the hardening of a
# release build of ohm. Reads the binary only.
#
# ELF (Linux), with readelf: position independent, full RELRO, a
# non-executable stack, and code built with stack protection, stack-clash
# protection, control-flow protection on x86-64, branch protection on arm64
# and _FORTIFY_SOURCE.
#
# PE (Windows), with objdump ($OBJDUMP, for instance MinGW's): ASLR with
# high entropy, DEP, the stack protector's runtime linked in, and no MinGW
# runtime DLL needed beside it.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: check_hardening.sh BINARY" >&2
    exit 2
fi
binary=$1
missing=0

source "$(dirname "$0")/require_tools.sh"

require() { # WHAT PATTERN TEXT
    if ! grep -Eq -e "$2" <<<"$3"; then
        echo "$binary: not hardened: $1" >&2
        missing=1
    fi
}

check_elf() {
    require_tools check_hardening readelf:binutils
    local header segments dynamic switches symbols
    header=$(readelf --file-header --wide "$binary")
    segments=$(readelf --program-headers --wide "$binary")
    dynamic=$(readelf --dynamic --wide "$binary")
    switches=$(readelf --string-dump=.GCC.command.line "$binary" 2>/dev/null || true)
    symbols=$(readelf --syms --wide "$binary")
    if ! grep -q "Symbol table '.symtab'" <<<"$symbols"; then
        echo "check_hardening: $binary is stripped; the check reads the binary as built" >&2
        exit 2
    fi

    require "position-independent executable" 'Type: +DYN' "$header"
    require "position-independent executable" 'FLAGS_1.* PIE' "$dynamic"
    require "RELRO segment" 'GNU_RELRO' "$segments"
    require "immediate binding (full RELRO)" 'BIND_NOW' "$dynamic"
    # The flags column must not hold E; the alignment after it is printed as
    # 0x10 by GNU ld's binaries and as 0 by lld's.
    require "non-executable stack" 'GNU_STACK( +0x[0-9a-f]+){5} +RW +(0x)?[0-9a-f]+$' "$segments"
    require "-fstack-protector-strong" '-fstack-protector-strong' "$switches"
    require "-fstack-clash-protection" '-fstack-clash-protection' "$switches"
    if grep -Eq 'Machine: +Advanced Micro Devices X86-64' <<<"$header"; then
        require "-fcf-protection" '-fcf-protection' "$switches"
    fi
    if grep -Eq 'Machine: +AArch64' <<<"$header"; then
        require "-mbranch-protection=standard" '-mbranch-protection=standard' "$switches"
    fi
    # Clang records -D in the switches; GCC does not, but its fortified
    # fprintf leaves __fprintf_chk in the binary.
    require "_FORTIFY_SOURCE" "_FORTIFY_SOURCE=[23]|__fprintf_chk\$" "$switches$symbols"
}

check_pe() {
    local objdump=${OBJDUMP:-objdump} package=binutils
    [[ $objdump == *mingw32* ]] && package=binutils-mingw-w64-x86-64
    require_tools check_hardening "$objdump:$package"
    local headers symbols
    headers=$("$objdump" --private-headers "$binary")
    symbols=$("$objdump" --syms "$binary")

    require "ASLR (DYNAMIC_BASE)" '^[[:space:]]+DYNAMIC_BASE$' "$headers"
    require "high-entropy ASLR (HIGH_ENTROPY_VA)" '^[[:space:]]+HIGH_ENTROPY_VA$' "$headers"
    require "DEP (NX_COMPAT)" '^[[:space:]]+NX_COMPAT$' "$headers"
    require "stack protector runtime" ' __stack_chk_fail$' "$symbols"
    # MinGW's own runtime DLLs (libstdc++-6, libgcc_s_seh-1, libssp-0,
    # libwinpthread-1) do not come with Windows; everything else imported does.
    local dlls
    dlls=$(grep -E 'DLL Name:' <<<"$headers" || true)
    if grep -Eiq 'DLL Name: lib' <<<"$dlls"; then
        echo "$binary: needs a DLL beyond Windows' own: $(grep -Ei 'DLL Name: lib' <<<"$dlls" | tr -s ' \t' ' ')" >&2
        missing=1
    fi
}

require_tools check_hardening od:coreutils
case $(od -An -tx1 -N4 "$binary" | tr -d ' \n') in
7f454c46) check_elf ;;
4d5a*) check_pe ;;
*)
    echo "check_hardening: $binary is neither ELF nor PE" >&2
    exit 2
    ;;
esac

exit "$missing"
