#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_table.sh OHM
# The table of cases must fail the faults ohm could have, each by name. For
# every misbehaving ohm below, made from OHM or from src/ohm.cpp with one
# fault, the table must fail exactly the cases named for it: a case dropped
# from the table, or changed so that it no longer catches its fault,
# changes a set and is named. And where libseccomp's bindings are missing,
# the table must pass with each fault case skipped in a line that CTest
# knows a skip by.
set -euo pipefail

# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $# -ne 1 ]]; then
    echo "usage: check_table.sh OHM" >&2
    exit 2
fi
python3 -c 'import pytest' 2>/dev/null || skip "it needs python3 with pytest (Debian package python3-pytest)"
python3 -c 'import seccomp' 2>/dev/null || skip "it needs libseccomp's Python bindings (Debian package python3-seccomp)"
[[ -e /usr/share/i18n/locales/de_DE ]] || skip "it needs the de_DE locale's source (Debian package locales)"
require_tools c++:g++
ohm=$(realpath -- "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# row NAME KIND CHANGE CASE...: the misbehaving ohm NAME, which the table
# must fail in exactly the CASEs. KIND says how CHANGE makes it:
#   wrapper  a /bin/sh script that runs CHANGE and then execs OHM;
#   source   src/ohm.cpp changed by the sed script CHANGE, compiled and
#            linked dynamically, as the packages' twin is.
declare -a rows=()
declare -A kinds=() changes=() cases=()
row() {
    rows+=("$1")
    kinds[$1]=$2
    changes[$1]=$3
    cases[$1]=${*:4}
}
# What a user passes or leaves out.
row refuses-arguments wrapper '[ $# -eq 0 ] || { echo "ohm: no arguments, please" >&2; exit 2; }' \
    EmptyArguments HelpOption ShortHelpOption VersionOption ShortVersionOption UnknownOption \
    EndOfOptions DashForStandardInput VeryLongArgument
# shellcheck disable=SC2016 # for the wrapper to expand
row needs-LANG wrapper '[ -n "${LANG:-}" ] || { echo "ohm: LANG is not set" >&2; exit 2; }' \
    EmptyEnvironment
# Any standard input but the null device is refused at once: a build that
# waited for input would keep each such case waiting out its deadline.
row refuses-input wrapper '[ /dev/stdin -ef /dev/null ] || { echo "ohm: unexpected input" >&2; exit 2; }' \
    StdinClosed StdinFullOfText StdinSilentPipe StdinSilentTerminal
# Input read to its end, as a filter reads it: only input that stays open
# shows it, and the wait is cut short so that the case fails at once.
# shellcheck disable=SC2016 # for bash to expand
row reads-its-input wrapper 'bash -c '\''read -r -t 1 -N 100000 _; (($? <= 128))'\'' || exit 2' \
    StdinClosed StdinSilentPipe StdinSilentTerminal
# A pipe has nothing to sync and says EINVAL, which this takes for a
# failure: only the cases whose report reaches a pipe or a socket see it.
row syncs-its-output source 's/^    close_stdout_or_exit();$/    if (fsync(STDOUT_FILENO) != 0) {\n        exit_with_write_error(errno);\n    }\n&/' \
    NoArguments EmptyArguments HelpOption ShortHelpOption VersionOption ShortVersionOption \
    UnknownOption EndOfOptions DashForStandardInput VeryLongArgument EmptyEnvironment \
    StdinClosed StdinFullOfText StdinSilentPipe StdinSilentTerminal ComesOneWritePerLine \
    KeepsDecimalPointInGermanLocale CloseFailsWithIoError CloseFailsWithQuotaExceeded CloseInterrupted
# A byte order mark, as Windows programs begin a UTF-8 file with.
row marks-files-as-UTF-8 wrapper "[ ! -f /dev/stdout ] || printf '\\357\\273\\277'" \
    StdoutToRegularFile StdoutToFileWithRoomForExactlyTheReport FileFullFromTheStart \
    FileFullInTheSecondLine FileFullBeforeTheEmptyLine FileFullAndSigxfszDefault
# Only a dynamic build can take a locale.
row takes-the-users-locale source 's/^    const double voltage = 220.0;$/    std::cout.imbue(std::locale(""));\n&/' \
    KeepsDecimalPointInGermanLocale
# How the report and the message go out. Without std::endl the lines wait
# for the last one and go out in one write, whose byte count the fault
# filter knows no line by.
row writes-the-report-at-once source 's/\(Volt\|Ohm\|Ampere!\)" << std::endl;/\1\\n";/' \
    ComesOneWritePerLine WriteOfTheFirstLineFails WriteOfTheSecondLineFails WriteOfTheThirdLineFails \
    WriteOfTheEmptyLineFails WriteInterrupted
row writes-the-message-in-pieces source 's/static_cast<void>(std::fprintf(stderr, "ohm: write error: %s\\n", std::strerror(reason)));/std::cerr << "ohm: write error: " << std::strerror(reason) << "\\n";/' \
    StdoutOnFullDeviceAndStderrOnPacketSocket
row quiet-on-stderr wrapper 'exec 2>/dev/null' \
    StdoutOnFullDevice StdoutOnFullDeviceAndStderrOnPacketSocket StdoutClosed \
    PipeWithoutReaderAndSigpipeIgnored StdoutFullNonblockingPipe FileFullFromTheStart \
    FileFullInTheSecondLine FileFullBeforeTheEmptyLine CloseFailsWithIoError \
    CloseFailsWithQuotaExceeded CloseInterrupted WriteOfTheFirstLineFails WriteOfTheSecondLineFails \
    WriteOfTheThirdLineFails WriteOfTheEmptyLineFails WriteInterrupted
# Which failures it notices. Closing standard output fails on a descriptor
# that was never open, so only the close tells of it there.
row checks-no-write source 's/^    exit_if_write_failed();$//' \
    StdoutOnFullDevice StdoutOnFullDeviceAndStderrOnPacketSocket PipeWithoutReaderAndSigpipeIgnored \
    StdoutFullNonblockingPipe FileFullFromTheStart FileFullInTheSecondLine FileFullBeforeTheEmptyLine \
    WriteOfTheFirstLineFails WriteOfTheSecondLineFails WriteOfTheThirdLineFails \
    WriteOfTheEmptyLineFails WriteInterrupted StdoutOnFullDeviceAndStderrClosed
# Once the first line went out, it takes standard output for working: only
# a failure in a later line shows that, as a file full in its middle.
# shellcheck disable=SC2016 # sed's last line
row checks-the-first-line-only source '/Widerstand/,$s/^    exit_if_write_failed();$//' \
    FileFullInTheSecondLine FileFullBeforeTheEmptyLine WriteOfTheSecondLineFails \
    WriteOfTheThirdLineFails WriteOfTheEmptyLineFails WriteInterrupted
# The empty line, which adds nothing to read, goes unchecked: only a
# failure of that very write shows it.
row checks-no-empty-line source '/^    std::cout << std::endl;$/{n;s/^    exit_if_write_failed();$//}' \
    FileFullBeforeTheEmptyLine WriteOfTheEmptyLineFails
row leaves-the-close-to-exit source 's/^    close_stdout_or_exit();$//' \
    CloseFailsWithIoError CloseFailsWithQuotaExceeded CloseInterrupted
row takes-temporary-errors-for-none source 's/^    static_cast<void>(std::fprintf(stderr/    if (reason == EINTR || reason == EAGAIN) {\n        std::exit(EXIT_SUCCESS);\n    }\n&/' \
    StdoutFullNonblockingPipe CloseInterrupted WriteInterrupted
row ignores-SIGPIPE-and-SIGXFSZ wrapper "trap '' PIPE XFSZ" \
    PipeWithoutReaderAndSigpipeDefault FileFullAndSigxfszDefault
# One that hangs on a terminal, as a program waiting for its user does:
# the table must fail it by its deadline, not pass or skip it.
row hangs-on-a-terminal wrapper '[ ! -t 0 ] || exec sleep 30' StdinSilentTerminal

# build NAME: the misbehaving ohm NAME, in the work folder; or why it could
# not be made, in NAME.unmade.
build() {
    local name=$1 change=${changes[$1]}
    if [[ ${kinds[$name]} == wrapper ]]; then
        printf '#!/bin/sh\n%s\nexec '\''%s'\'' "$@"\n' "$change" "${ohm//\'/\'\\\'\'}" >"$work/$name"
        chmod +x "$work/$name"
    elif ! sed -e "$change" "$ohm_source_dir/src/ohm.cpp" >"$work/$name.cpp" 2>"$work/$name.made"; then
        echo "the sed script '$change' fails: $(<"$work/$name.made")" >"$work/$name.unmade"
    # Else it would build ohm as it is, which the table must pass.
    elif cmp -s "$ohm_source_dir/src/ohm.cpp" "$work/$name.cpp"; then
        echo "the sed script '$change' no longer changes src/ohm.cpp" >"$work/$name.unmade"
    elif ! c++ -std=c++20 -O2 -o "$work/$name" "$work/$name.cpp" 2>"$work/$name.made"; then
        echo "src/ohm.cpp, changed by '$change', does not compile:"$'\n'"$(<"$work/$name.made")" >"$work/$name.unmade"
    fi
}

# run NAME OPTION...: the table, run with the OPTIONs, leaves what it said
# in NAME.said and its status in NAME.status. It leaves no reasons for
# CTest. The tester's own options and plugins for pytest, which would
# collect the cases unrun or deselect them all, are no excuse.
run() {
    local name=$1 status=0
    OHM_SKIP_REASONS='' PYTEST_ADDOPTS=--collect-only PYTEST_PLUGINS=deselect_all \
        PYTHONPATH=$work/plugins${PYTHONPATH:+:$PYTHONPATH} "$ohm_tests/process/run_table.sh" --system=Linux "${@:2}" \
        >"$work/$name.said" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}

# judge NAME STATUS OUTCOME CASE...: the run NAME must have ended with
# STATUS, with exactly the CASEs ending in OUTCOME, as pytest -v says, and
# every other test passed. Where it did not, says what differs, and what
# pytest summed up, or else all it said.
judge() {
    local name=$1 status=$2 outcome=$3 ended differs=()
    ended=$(<"$work/$name.status")
    printf "%s $outcome\n" "${@:4}" | sort >"$work/$name.expected"
    sed -En 's/^test_table\.py::([^ ]+) ([A-Z]+)( .*)?$/\1 \2/p' "$work/$name.said" |
        sed -e '/ PASSED$/d' -e 's/^test_case\[\(.*\)\] /\1 /' | sort >"$work/$name.seen"
    comm -23 "$work/$name.expected" "$work/$name.seen" >"$work/$name.missed"
    comm -13 "$work/$name.expected" "$work/$name.seen" >"$work/$name.unexpected"
    ((ended == status)) || differs+=("the table ended with status $ended, not $status")
    [[ ! -s $work/$name.missed ]] || differs+=("due but not seen: $(paste -sd, "$work/$name.missed")")
    [[ ! -s $work/$name.unexpected ]] || differs+=("seen but not due: $(paste -sd, "$work/$name.unexpected")")
    if ((${#differs[@]} > 0)); then
        printf -v differs '%s; ' "${differs[@]}"
        echo "$name: ${differs%; }"
        if grep -q '^=* short test summary info =*$' "$work/$name.said"; then
            sed -n '/^=* short test summary info =*$/,$s/^/    /p' "$work/$name.said"
        else
            sed 's/^/    /' "$work/$name.said"
        fi
        return 1
    fi
}

# The judge itself must fail a run that ended with the wrong status alone,
# one that passed a case due to fail alone, and one that failed a case not
# due alone.
for outcome in 'Failing FAILED' 'Passing PASSED' 'AlsoFailing FAILED'; do
    echo "test_table.py::test_case[${outcome% *}] ${outcome#* } [ 33%]"
done >"$work/planted.said"
echo 0 >"$work/planted.status"
if judge planted 1 FAILED Failing AlsoFailing >/dev/null; then
    fail "its judge passes a run that ended with status 0, not 1"
fi
echo 1 >"$work/planted.status"
if judge planted 1 FAILED Failing Passing AlsoFailing >/dev/null; then
    fail "its judge passes a run that passed a case due to fail"
fi
if judge planted 1 FAILED Failing >/dev/null; then
    fail "its judge passes a run that failed a case not due to fail"
fi

# Each row, and the table with libseccomp hidden, side by side, as many at
# a time as there are processors, which pytest and the compiler keep busy.
mkdir "$work/no-seccomp"
echo 'raise ImportError("hidden by check_table.sh")' >"$work/no-seccomp/seccomp.py"
# A plugin installed as pip installs one, which pytest would load by itself.
mkdir -p "$work/plugins/deselect_all-1.dist-info"
printf 'Metadata-Version: 2.1\nName: deselect-all\nVersion: 1\n' >"$work/plugins/deselect_all-1.dist-info/METADATA"
printf '[pytest11]\ndeselect_all = deselect_all\n' >"$work/plugins/deselect_all-1.dist-info/entry_points.txt"
printf '%s\n' 'def pytest_collection_modifyitems(config, items):' \
    '    config.hook.pytest_deselected(items=items[:])' '    items.clear()' >"$work/plugins/deselect_all.py"
for name in "${rows[@]}" no-seccomp; do
    while (($(jobs -pr | wc -l) >= $(nproc))); do
        wait -n || true
    done
    if [[ $name == no-seccomp ]]; then
        PYTHONPATH=$work/no-seccomp run "$name" -k "CloseFails or CloseInterrupted" --ohm="$ohm" &
    else
        { build "$name"; [[ -e $work/$name.unmade ]] || run "$name" --ohm="$work/$name"; } &
    fi
done
wait
# And a run that fails a case and skips another fails, and says nothing
# that CTest would take for a skip.
PYTHONPATH=$work/no-seccomp run failing-and-skipping -k "StdoutOnFullDevice or CloseFails" \
    --ohm="$work/quiet-on-stderr"

for name in "${rows[@]}"; do
    if [[ -e $work/$name.unmade ]]; then
        echo "$name: $(<"$work/$name.unmade")"
    else
        # shellcheck disable=SC2086 # a row's cases are words
        judge "$name" 1 FAILED ${cases[$name]} || :
    fi
done >"$work/misjudged"
judge no-seccomp 0 SKIPPED CloseFailsWithIoError CloseFailsWithQuotaExceeded CloseInterrupted >>"$work/misjudged" || :
if ! grep -q '^\[  SKIPPED \] CloseFailsWithIoError: ' "$work/no-seccomp.said"; then
    echo "no-seccomp: the table printed no skip line for CloseFailsWithIoError" >>"$work/misjudged"
fi
if [[ $(<"$work/failing-and-skipping.status") != 1 ]] || grep -q '^\[  SKIPPED \]' "$work/failing-and-skipping.said"; then
    echo "failing-and-skipping: the table passes, or prints a skip line, where a case fails" >>"$work/misjudged"
fi
[[ ! -s $work/misjudged ]] || fail "the table misjudges a build that misbehaves:"$'\n'"$(<"$work/misjudged")"
echo "$ohm_check: the table fails each build that misbehaves in its own cases, and says why it skips"
