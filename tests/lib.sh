# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Sourced by the check scripts. Usage: require_tools SCRIPT TOOL:PACKAGE...
# Names every TOOL that is not on the PATH, with the Debian package that has
# it, on one line each, and exits with status 2 if any is missing, before
# the script does anything that would fail less clearly without it.
require_tools() {
    local script=$1 tool missing=0
    shift
    for tool in "$@"; do
        if ! command -v "${tool%%:*}" >/dev/null; then
            echo "$script: ${tool%%:*} not found (Debian package ${tool#*:})" >&2
            missing=1
        fi
    done
    if ((missing)); then
        exit 2
    fi
}
