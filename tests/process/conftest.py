# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""The builds and the emulator the table runs with, and what CTest is told:
the cases a platform leaves out, in the header, and why any case skipped."""

import os
import re

import cases

# CTest knows a skip by a line that starts so (SKIP_REGULAR_EXPRESSION in
# tests/CMakeLists.txt), as tests/lib.sh's skip() prints it.
SKIP_LINE = "[  SKIPPED ] "


def pytest_addoption(parser):
    parser.addoption("--ohm", required=True, help="the build of ohm under test, by its path")
    parser.addoption(
        "--system", required=True, choices=list(cases.CANNOT), help="what ohm was built for"
    )
    parser.addoption(
        "--emulator", action="append", default=[], help="a word of the emulator's command, in turn"
    )


def pytest_report_header(config):
    system = config.getoption("system")
    emulator = " ".join(config.getoption("emulator")) or "none"
    header = [f"ohm for {system}: {config.getoption('ohm')}, emulator: {emulator}"]
    for case, reason in cases.split(system)[1]:
        header.append(f"left out for {system}: {case.name}: {reason}")
    return header


def pytest_terminal_summary(terminalreporter, exitstatus):
    """Where no case failed, but some skipped, says why in the lines CTest
    knows a skip by, and leaves each reason in the folder of skip reasons
    under the CTest test's name. A run with a failure passes for no skip."""
    skipped = terminalreporter.stats.get("skipped", [])
    if exitstatus != 0 or not skipped:
        return
    reasons = []
    for report in skipped:
        case = re.sub(r"^.*\[(.*)\]$", r"\1", report.nodeid.split("::")[-1])
        reasons.append(f"{case}: {report.longrepr[2].removeprefix('Skipped: ')}")
    for reason in reasons:
        terminalreporter.write_line(SKIP_LINE + reason)
    folder, test = os.environ.get("OHM_SKIP_REASONS"), os.environ.get("OHM_TEST_NAME")
    if folder and test:
        with open(os.path.join(folder, test.replace("/", "+")), "w", encoding="utf-8") as file:
            file.writelines(f"{test}: {reason}\n" for reason in reasons)
