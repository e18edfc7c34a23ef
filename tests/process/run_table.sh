#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: run_table.sh OPTION...
# Runs the table of process cases with pytest and the OPTIONs conftest.py
# takes, or skips where the python3 on the PATH has no pytest.
set -euo pipefail
# shellcheck source=tests/lib.sh
source "$(dirname "$0")/../lib.sh"

if ! python3 -c 'import pytest' 2>/dev/null; then
    skip "it needs python3 with pytest (Debian package python3-pytest), which $(command -v python3 || echo 'the PATH') lacks"
fi
# Only the plugins and options named here: the tester's own would change
# the run (PYTEST_ADDOPTS=--co passes every case unrun). The table is named,
# as pytest takes a [ in the folder's path for a test's parameters.
unset PYTEST_ADDOPTS PYTEST_PLUGINS
export PYTEST_DISABLE_PLUGIN_AUTOLOAD=1
cd "$ohm_tests/process"
exec python3 -B -m pytest "$@" test_table.py
