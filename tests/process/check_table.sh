#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_table.sh OHM
# The table of cases must fail a program that misbehaves, and skip only
# saying why. Run with a build of OHM that keeps its standard error to
# itself, it must fail the cases of a write error, by name; with a dynamic
# twin that prints nothing, the German locale's case, which only the twin
# can fail; and where libseccomp's bindings are missing, it must pass with
# each fault case skipped in a line that CTest knows a skip by.
set -euo pipefail

# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $# -ne 1 ]]; then
    echo "usage: check_table.sh OHM" >&2
    exit 2
fi
python3 -c 'import pytest' 2>/dev/null || skip "it needs python3 with pytest (Debian package python3-pytest)"
[[ -e /usr/share/i18n/locales/de_DE ]] || skip "it needs the de_DE locale's source (Debian package locales)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#!/bin/sh\nexec "%s" "$@" 2>/dev/null\n' "${1//\"/\\\"}" >"$work/quiet-ohm"
printf '#!/bin/sh\n' >"$work/silent-ohm"
chmod +x "$work/quiet-ohm" "$work/silent-ohm"
mkdir "$work/no-seccomp"
echo 'raise ImportError("hidden by check_table.sh")' >"$work/no-seccomp/seccomp.py"

# table STATUS PATTERN OPTION...: the table, run with the OPTIONs, must end
# with STATUS and print a line that PATTERN matches. It leaves no reasons
# for CTest, and its skip lines stay indented in what this says. Options
# of the tester's own for pytest, which would collect the cases unrun, are
# no excuse.
table() {
    local status=0
    OHM_SKIP_REASONS='' PYTEST_ADDOPTS=--collect-only "$ohm_tests/process/run_table.sh" --system=Linux "${@:3}" \
        >"$work/said" 2>&1 || status=$?
    if ((status != $1)) || ! grep -Eq -e "$2" "$work/said"; then
        fail "the table ended with status $status, not $1, or printed no line like '$2':"$'\n'"$(sed 's/^/    /' "$work/said")"
    fi
}
table 1 '\[StdoutOnFullDevice\] FAILED' -k StdoutOnFullDevice --ohm="$work/quiet-ohm"
table 1 '\[KeepsDecimalPointInGermanLocale\] FAILED' -k German --ohm="$1" --ohm-dynamic="$work/silent-ohm"
PYTHONPATH=$work/no-seccomp table 0 '^\[  SKIPPED \] CloseFailsWithIoError: ' -k Close --ohm="$1"
echo "$ohm_check: the table fails a build that misbehaves, and says why it skips"
