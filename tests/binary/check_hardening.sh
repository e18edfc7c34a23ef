#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening.sh BINARY
# Fails unless BINARY, as built and not stripped, carries the hardening of a
# release build of ohm, naming everything it lacks. Reads the binary only.
#
# ELF (Linux), with readelf: position independent, full RELRO, a
# non-executable stack, and code built with stack protection, stack-clash
# protection, control-flow protection on x86 (x86-64 and i386), branch
# protection on arm64 and _FORTIFY_SOURCE. The compiler's switches come
# from .GCC.command.line (-frecord-gcc-switches), or, where LTO has dropped
# it, from the debug information; without either the check cannot tell and
# skips. It also says, on standard output, whether the linked program is
# marked for the CPU to enforce the control-flow or branch protection: the
# linker marks it only when every object in it is marked.
#
# PE (Windows), with objdump ($OBJDUMP, for instance MinGW's): ASLR with
# high entropy, DEP, the stack protector's runtime linked in, control-flow
# protection on x86-64, and no MinGW runtime DLL needed beside it. MinGW
# records no compiler switches, and its headers fortify no call that ohm
# makes, so _FORTIFY_SOURCE leaves no trace there to check.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -ne 1 ]]; then
    echo "usage: check_hardening.sh BINARY" >&2
    exit 2
fi
binary=$1
missing=0

not_hardened() { # WHAT
    echo "$binary: not hardened: $1" >&2
    missing=1
}

require() { # WHAT PATTERN TEXT
    if ! grep -Eq -e "$2" <<<"$3"; then
        not_hardened "$1"
    fi
}

# Splits recorded command lines into one switch a line. Clang records
# "-D _FORTIFY_SOURCE=3" as two words, GCC's driver takes both spellings;
# either way it comes out as one switch.
split_switches() {
    awk '{
        for (i = 1; i <= NF; i++) {
            if (($i == "-D" || $i == "-U") && i < NF) {
                print $i $(i + 1)
                i++
            } else {
                print $i
            }
        }
    }'
}

# The switches ohm's own code was compiled with. .GCC.command.line holds one
# record for each object compiled with -frecord-gcc-switches, and with LTO
# one for LTO's own pass too ("GNU GIMPLE"): that one names the switches
# the link was given, not the ones each function was compiled with and
# keeps, so it is left out. The debug information holds the same switches
# in DW_AT_producer, for each compilation unit; GCC's name switches, and
# the one of src/ohm.cpp is ohm's own.
recorded_switches() {
    readelf --string-dump=.GCC.command.line "$binary" 2>/dev/null |
        sed -n 's/^ *\[ *[0-9a-f]*\]  //p' | grep -v '^GNU GIMPLE ' || true
}
producer_switches() {
    readelf --debug-dump=info --dwarf-depth=1 "$binary" 2>/dev/null | awk '
        function value(line) {
            sub(/^[^:]*: /, "", line)
            sub(/^\([^)]*\): /, "", line)
            return line
        }
        function flush() {
            if (name ~ /(^|\/)ohm\.cpp$/ && producer ~ / -/) {
                print producer
            }
            name = producer = ""
        }
        /\(DW_TAG_/ { flush() }
        /DW_AT_producer/ { producer = value($0) }
        /DW_AT_name/ { name = value($0) }
        END { flush() }'
}

# The compiler heeds the last of the switches that set one thing, so that
# one is judged: -fstack-protector-strong -fno-stack-protector protects
# nothing.
require_switch() { # WHAT SWITCHES_THAT_SET_IT WHAT_PASSES
    local last
    last=$(grep -Ex -e "$2" <<<"$switches" | tail -n 1) || true
    if [[ -z $last ]]; then
        not_hardened "$1"
        return 1
    elif ! [[ $last =~ ^($3)$ ]]; then
        not_hardened "$1 (compiled with $last)"
        return 1
    fi
}

# Says what the GNU property note of the linked program claims, so that
# code compiled for the protection is not taken for a program protected.
# Not a failure: the marking is not the code's to give.
report_marking() { # SWITCH FEATURE...
    local switch=$1 feature marked=() unmarked=() features
    shift
    features=$(readelf --notes --wide "$binary" | sed -nE 's/.*(x86|AArch64) feature: //p')
    for feature in "$@"; do
        if grep -Eq "(^|, )$feature(,|$)" <<<"$features"; then
            marked+=("$feature")
        else
            unmarked+=("$feature")
        fi
    done
    local IFS=/
    if ((${#unmarked[@]} == 0)); then
        echo "check_hardening: $binary: compiled with $switch and marked ${marked[*]}, so a CPU and kernel that support it enforce it"
    elif ((${#marked[@]} == 0)); then
        echo "check_hardening: $binary: compiled with $switch, but the linked program is not marked ${unmarked[*]} (an object linked in lacks the marking, as Debian 12's C library start-up objects do), so the CPU does not enforce it"
    else
        echo "check_hardening: $binary: compiled with $switch and marked ${marked[*]}, but not ${unmarked[*]} (an object linked in lacks that marking), so the CPU does not enforce ${unmarked[*]}"
    fi
}

check_elf() {
    require_tools readelf:binutils awk:mawk
    local header segments dynamic symbols switches switches_from
    header=$(readelf --file-header --wide "$binary")
    segments=$(readelf --program-headers --wide "$binary")
    dynamic=$(readelf --dynamic --wide "$binary")
    symbols=$(readelf --syms --wide "$binary")
    if ! grep -q "Symbol table '.symtab'" <<<"$symbols"; then
        echo "check_hardening: $binary is stripped; the check reads the binary as built" >&2
        exit 2
    fi

    # A shared library is of type DYN too; only a PIE has the flag.
    if ! grep -Eq 'Type: +DYN' <<<"$header" || ! grep -Eq 'FLAGS_1.* PIE' <<<"$dynamic"; then
        not_hardened "position-independent executable"
    fi
    require "RELRO segment" 'GNU_RELRO' "$segments"
    require "immediate binding (full RELRO)" 'BIND_NOW' "$dynamic"
    # The flags column must not hold E; the alignment after it is printed as
    # 0x10 by GNU ld's binaries and as 0 by lld's.
    require "non-executable stack" 'GNU_STACK( +0x[0-9a-f]+){5} +RW +(0x)?[0-9a-f]+$' "$segments"

    switches_from=.GCC.command.line
    switches=$(recorded_switches | split_switches)
    if [[ -z $switches ]]; then
        switches_from="DW_AT_producer in the debug information"
        switches=$(producer_switches | split_switches)
    fi
    # GCC's fortified fprintf leaves __fprintf_chk in the binary, in a
    # dynamically linked one with its version (__fprintf_chk@GLIBC_2.3.4).
    # Clang 14 calls glibc's plain fprintf, but records -D among the
    # switches, which GCC leaves out.
    local fortified=0
    if grep -Eq ' __fprintf_chk(@@?[A-Za-z0-9_.]+)?( \([0-9]+\))?$' <<<"$symbols"; then
        fortified=1
    fi
    if [[ -z $switches ]]; then
        if ((missing)); then
            exit 1
        fi
        skip "cannot tell how $binary was compiled: it has neither .GCC.command.line (GCC's -frecord-gcc-switches, which LTO drops) nor debug information naming the switches (GCC's -g; Clang's -g with -grecord-command-line)"
    fi

    require_switch -fstack-protector-strong '-f(no-)?stack-protector(-[a-z]+)?' \
        '-fstack-protector-(strong|all)' || true
    require_switch -fstack-clash-protection '-f(no-)?stack-clash-protection' \
        '-fstack-clash-protection' || true
    # Without the optimiser the C library's headers fortify nothing, however
    # _FORTIFY_SOURCE is defined.
    if ((!fortified)) &&
        require_switch "_FORTIFY_SOURCE (no fortified call such as __fprintf_chk)" \
            '-[DU]_FORTIFY_SOURCE(=.*)?' '-D_FORTIFY_SOURCE=[23]'; then
        require_switch "_FORTIFY_SOURCE, which needs the optimiser" '-O.*' '-O([1-4gsz]|fast)?' || true
    fi
    if grep -Eq 'Machine: +(Advanced Micro Devices X86-64|Intel 80386)$' <<<"$header" &&
        require_switch -fcf-protection '-f(no-)?cf-protection(=.*)?' '-fcf-protection(=full)?'; then
        report_marking -fcf-protection IBT SHSTK
    fi
    if grep -Eq 'Machine: +AArch64' <<<"$header" &&
        require_switch -mbranch-protection=standard '-mbranch-protection=.*' \
            '-mbranch-protection=standard'; then
        report_marking -mbranch-protection=standard BTI PAC
    fi
    if ((!missing)); then
        echo "check_hardening: $binary: hardened (compiler switches read from $switches_from)"
    fi
}

check_pe() {
    local objdump=${OBJDUMP:-objdump} package=binutils
    [[ $objdump == *mingw32* ]] && package=binutils-mingw-w64-x86-64
    require_tools "$objdump:$package"
    local headers symbols
    headers=$("$objdump" --file-headers --private-headers "$binary")
    symbols=$("$objdump" --syms "$binary")

    require "ASLR (DYNAMIC_BASE)" '^[[:space:]]+DYNAMIC_BASE$' "$headers"
    require "high-entropy ASLR (HIGH_ENTROPY_VA)" '^[[:space:]]+HIGH_ENTROPY_VA$' "$headers"
    require "DEP (NX_COMPAT)" '^[[:space:]]+NX_COMPAT$' "$headers"
    require "stack protector runtime" ' __stack_chk_fail$' "$symbols"
    # Without recorded switches the code itself shows control-flow
    # protection: with it, every function that may be called indirectly
    # starts with endbr64, and the C runtime calls main.
    if grep -q '^architecture: i386:x86-64,' <<<"$headers"; then
        require "-fcf-protection (main does not start with endbr64)" '[[:space:]]endbr64$' \
            "$("$objdump" --disassemble=main "$binary" | grep -Em 1 '^ +[0-9a-f]+:' || true)"
    fi

    # MinGW's own runtime DLLs (libstdc++-6, libgcc_s_seh-1, libssp-0,
    # libwinpthread-1) do not come with Windows; everything else imported does.
    local dlls
    dlls=$(grep -E 'DLL Name:' <<<"$headers" || true)
    if grep -Eiq 'DLL Name: lib' <<<"$dlls"; then
        echo "$binary: needs a DLL beyond Windows' own: $(grep -Ei 'DLL Name: lib' <<<"$dlls" | tr -s ' \t' ' ')" >&2
        missing=1
    fi
    if ((!missing)); then
        echo "check_hardening: $binary: hardened"
    fi
}

require_tools od:coreutils
case $(od -An -tx1 -N4 "$binary" | tr -d ' \n') in
7f454c46) check_elf ;;
4d5a*) check_pe ;;
*)
    echo "check_hardening: $binary is neither ELF nor PE" >&2
    exit 2
    ;;
esac

exit "$missing"
