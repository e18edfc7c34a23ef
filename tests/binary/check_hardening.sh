#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_hardening.sh PROTECTIONS BINARY
# Fails unless BINARY, as built and not stripped, carries every protection
# listed in PROTECTIONS, naming everything it lacks. Reads the binary only.
# PROTECTIONS is the file configure writes into the build folder
# (ohm-protections.txt) from the table of protections,
# cmake/protections.cmake: one protection a line, what a binary without it
# lacks, then the evidence of it, a kind and its arguments, tab-separated.
#
# ELF (Linux), with readelf. The compiler's switches come from
# .GCC.command.line (-frecord-gcc-switches), or, where LTO has dropped it,
# from the debug information; without either the check cannot tell and
# skips. Of the switches that set one thing, the last counts, as the
# compiler heeds it; -Wp, lists count as their parts, in order. It also
# says, on standard output, whether the linked program is marked for the
# CPU to enforce the control-flow or branch protection: the linker marks it
# only when every object in it is marked.
#
# PE (Windows), with objdump ($OBJDUMP, for instance MinGW's). MinGW
# records no compiler switches; beside the protections listed, the check
# requires that no MinGW runtime DLL is needed beside the program.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"

if [[ $# -ne 2 ]]; then
    echo "usage: check_hardening.sh PROTECTIONS BINARY" >&2
    exit 2
fi
protections=$1
binary=$2
missing=0
mapfile -t required <"$protections"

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
# either way it comes out as one switch. A -Wp, list hands each of its
# comma-separated parts to the preprocessor, so each counts as a switch.
split_switches() {
    awk '{
        for (i = 1; i <= NF; i++) {
            if (($i == "-D" || $i == "-U") && i < NF) {
                print $i $(i + 1)
                i++
            } else if ($i ~ /^-Wp,/) {
                n = split(substr($i, 5), parts, ",")
                for (j = 1; j <= n; j++) {
                    print parts[j]
                }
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

# The switches ohm's code was compiled with, read once, where a protection
# needs them; without any the check cannot tell, and skips.
switches=
switches_from=
read_switches() {
    [[ -n $switches_from ]] && return
    switches_from=.GCC.command.line
    switches=$(recorded_switches | split_switches)
    if [[ -z $switches ]]; then
        switches_from="DW_AT_producer in the debug information"
        switches=$(producer_switches | split_switches)
    fi
    if [[ -z $switches ]]; then
        if ((missing)); then
            exit 1
        fi
        skip "cannot tell how $binary was compiled: it has neither .GCC.command.line (GCC's -frecord-gcc-switches, which LTO drops) nor debug information naming the switches (GCC's -g; Clang's -g with -grecord-command-line)"
    fi
}

# GCC's fortified fprintf leaves __fprintf_chk in the binary, in a
# dynamically linked one with its version (__fprintf_chk@GLIBC_2.3.4).
# Clang 14 calls glibc's plain fprintf, but records -D among the switches,
# which GCC leaves out. Without the optimiser the C library's headers
# fortify nothing, however _FORTIFY_SOURCE is defined.
require_fortified() { # WHAT
    if grep -Eq ' __fprintf_chk(@@?[A-Za-z0-9_.]+)?( \([0-9]+\))?$' <<<"$symbols"; then
        return
    fi
    read_switches
    if require_switch "$1 (no fortified call such as __fprintf_chk)" \
        '-[DU]_FORTIFY_SOURCE(=.*)?' '-D_FORTIFY_SOURCE=[23]'; then
        require_switch "$1, which needs the optimiser" '-O.*' '-O([1-4gsz]|fast)?' || true
    fi
}

check_elf() {
    require_tools readelf:binutils awk:mawk
    local symbols line evidence
    symbols=$(readelf --syms --wide "$binary")
    if ! grep -q "Symbol table '.symtab'" <<<"$symbols"; then
        echo "check_hardening: $binary is stripped; the check reads the binary as built" >&2
        exit 2
    fi
    # What readelf shows first: a binary that lacks any of it fails even
    # where the switches cannot be read.
    for line in "${required[@]}"; do
        IFS=$'\t' read -r -a evidence <<<"$line"
        if [[ ${evidence[1]} == readelf ]]; then
            require "${evidence[0]}" "${evidence[3]}" "$(readelf "${evidence[2]}" --wide "$binary")"
        fi
    done
    for line in "${required[@]}"; do
        IFS=$'\t' read -r -a evidence <<<"$line"
        case ${evidence[1]} in
        readelf) ;;
        switch)
            read_switches
            require_switch "${evidence[0]}" "${evidence[2]}" "${evidence[3]}" || true
            ;;
        marked-switch)
            read_switches
            if require_switch "${evidence[0]}" "${evidence[2]}" "${evidence[3]}"; then
                report_marking "${evidence[0]}" "${evidence[@]:4}"
            fi
            ;;
        fortified) require_fortified "${evidence[0]}" ;;
        *)
            echo "check_hardening: $protections: no evidence of the kind ${evidence[1]} on ELF" >&2
            exit 2
            ;;
        esac
    done
    if ((!missing)); then
        echo "check_hardening: $binary: hardened${switches_from:+ (compiler switches read from $switches_from)}"
    fi
}

check_pe() {
    local objdump=${OBJDUMP:-objdump} package=binutils
    [[ $objdump == *mingw32* ]] && package=binutils-mingw-w64-x86-64
    require_tools "$objdump:$package"
    local headers symbols line evidence
    headers=$("$objdump" --file-headers --private-headers "$binary")
    symbols=$("$objdump" --syms "$binary")
    for line in "${required[@]}"; do
        IFS=$'\t' read -r -a evidence <<<"$line"
        case ${evidence[1]} in
        pe-header) require "${evidence[0]}" "^[[:space:]]+${evidence[2]}\$" "$headers" ;;
        pe-symbol) require "${evidence[0]}" " ${evidence[2]}\$" "$symbols" ;;
        pe-main-starts-with)
            require "${evidence[0]}" "[[:space:]]${evidence[2]}\$" \
                "$("$objdump" --disassemble=main "$binary" | grep -Em 1 '^ +[0-9a-f]+:' || true)"
            ;;
        *)
            echo "check_hardening: $protections: no evidence of the kind ${evidence[1]} on PE" >&2
            exit 2
            ;;
        esac
    done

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
