#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening.sh PROTECTIONS BINARY
# Fails unless BINARY carries every protection in PROTECTIONS (the
# ohm-protections.txt configure writes from cmake/hardening.cmake: a line
# each, what a binary without it lacks, then its evidence, tab-separated),
# naming each it lacks. It reads the binary only, so a cross build is
# checked too: ELF with readelf, PE with $OBJDUMP. The compiler's switches
# come from .GCC.command.line (GCC's -frecord-gcc-switches) or DW_AT_producer
# (Clang's -grecord-command-line).
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: check_hardening.sh PROTECTIONS BINARY" >&2
    exit 2
fi
binary=$2 missing=0 unknown=0 switches='' headers=''
mapfile -t rows <"$1"

lacks() { # WHAT
    echo "$binary: not hardened: $1" >&2
    missing=1
}
require() { # WHAT PATTERN TEXT
    grep -Eq -e "$2" <<<"$3" || lacks "$1"
}

# Of the switches that set one thing, the last counts, as for the compiler:
# -fstack-protector-strong -fno-stack-protector protects nothing.
switched() { # WHAT SWITCHES_THAT_SET_IT WHAT_PASSES
    local last
    last=$(grep -Ex -e "$2" <<<"$switches" | tail -n 1) || true
    if [[ -z $switches ]]; then
        unknown=1
    elif [[ -z $last ]]; then
        lacks "$1"
    elif ! [[ $last =~ ^($3)$ ]]; then
        lacks "$1 (compiled with $last)"
    else
        return 0
    fi
    return 1
}

case $(od -An -tx1 -N4 "$binary" | tr -d ' \n') in
7f454c46)
    require_tools readelf:binutils
    symbols=$(readelf --syms --wide "$binary")
    # LTO's own record, "GNU GIMPLE", names the link's switches, not the code's.
    switches=$(readelf --string-dump=.GCC.command.line "$binary" 2>/dev/null |
        sed -nE 's/^ *\[ *[0-9a-f]+\]  //p' | grep -v '^GNU GIMPLE ') ||
        switches=$(readelf --debug-dump=info --dwarf-depth=1 "$binary" 2>/dev/null |
            sed -nE 's/^ *<[0-9a-f]+> +DW_AT_producer +: (\([^)]*\): )?(.* -.*)/\2/p') || true
    # One a line: "-D NAME" as one, and each part of a -Wp, list too.
    switches=$(sed -E 's/(^| )-([DU]) /\1-\2/g; s/,-/ -/g' <<<"$switches" | tr -s ' ' '\n')
    ;;
4d5a*)
    objdump=${OBJDUMP:-objdump}
    require_tools "$objdump:binutils-mingw-w64-x86-64"
    headers=$("$objdump" --file-headers --private-headers "$binary")
    symbols=$("$objdump" --syms "$binary")
    # MinGW's own DLLs (libstdc++-6, libgcc_s_seh-1, ...) are not Windows'.
    if grep -Eiq 'DLL Name: lib' <<<"$headers"; then
        lacks "a static MinGW runtime: it needs $(grep -Eio 'lib[^ ]*\.dll' <<<"$headers" | paste -sd ' ')"
    fi
    ;;
*)
    echo "check_hardening: $binary is neither ELF nor PE" >&2
    exit 2
    ;;
esac

for row in "${rows[@]}"; do
    IFS=$'\t' read -r -a evidence <<<"$row"
    what=${evidence[0]}
    set -- "${evidence[@]:2}"
    case ${evidence[1]} in
    # Whether the CPU enforces control-flow or branch protection depends on
    # every object linked in, the C library's too: not the code's to give.
    switch) switched "$what" "$1" "$2" || true ;;
    # GCC's fortified fprintf leaves __fprintf_chk; Clang calls the plain
    # one, but records the -D that GCC leaves out. The C library's headers
    # fortify nothing without the optimiser.
    fortified)
        if ! grep -Eq ' __fprintf_chk(@|$| )' <<<"$symbols" &&
            switched "$what (no fortified call such as __fprintf_chk)" '-[DU]_FORTIFY_SOURCE(=.*)?' '-D_FORTIFY_SOURCE=[23]'; then
            switched "$what, which needs the optimiser" '-O.*' '-O([1-4gsz]|fast)?' || true
        fi
        ;;
    readelf) require "$what" "$2" "$(readelf "$1" --wide "$binary")" ;;
    pe-header) require "$what" "^[[:space:]]+$1\$" "$headers" ;;
    pe-symbol) require "$what" " $1\$" "$symbols" ;;
    pe-main-starts-with) require "$what" "[[:space:]]$1\$" "$("$objdump" --disassemble=main "$binary" | grep -Em 1 '^ +[0-9a-f]+:')" ;;
    *)
        echo "check_hardening: no evidence of the kind ${evidence[1]}" >&2
        exit 2
        ;;
    esac
done

if ((missing)); then
    exit 1
elif ((unknown)); then
    skip "cannot tell how $binary was compiled: it has neither .GCC.command.line (GCC's -frecord-gcc-switches, which LTO drops) nor debug information naming the switches (GCC's -g; Clang's -g with -grecord-command-line)"
fi
echo "check_hardening: $binary: hardened"
