#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""Start-up benchmark: ohm against the least a program can do to print the
same report, and against a shell and a Python one-liner.

Builds what it needs, checks that every command prints exactly the report,
then times all of them in one hyperfine run and prints one table. Where
valgrind is installed it adds user-space instruction counts, which do not
vary from run to run, and where GNU time is, the peak resident set size.

    python3 bench/run.py           # the full run, figures for the README
    python3 bench/run.py --smoke   # a few runs, to check the benchmark works
"""

import argparse
import datetime
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"

REPORT = (
    "Bei einer Spannung von 220 Volt\n"
    "und einem Widerstand von 100 Ohm\n"
    "betraegt die Stromstaerke 2.2 Ampere!\n"
    "\n"
)


def build():
    """Builds ohm statically (release) and dynamically, and the floor."""
    for preset in ("release", "dynamic"):
        subprocess.run(["cmake", "--preset", preset], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", preset], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    floor = BUILD / "bench" / "floor"
    floor.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["cc", "-O2", "-static", "-o", str(floor), str(ROOT / "bench" / "floor.c")],
                   check=True)
    return floor


def commands(floor):
    """The timed commands as (name, argv, ours), the floor first. Ours are
    the floor and ohm: they must print the report, and only they are counted
    by callgrind and GNU time; a peer that prints something else is dropped."""
    shell_report = REPORT.replace("\n", "\\n")
    python_report = REPORT[:-1].replace("\n", "\\n")  # print() adds the last newline
    return [
        ("floor (C, 4 writes)", [str(floor)], True),
        ("ohm (release, static-pie)", [str(BUILD / "release" / "ohm")], True),
        ("ohm (dynamic)", [str(BUILD / "dynamic" / "ohm")], True),
        ("sh printf", ["/bin/sh", "-c", f'printf "{shell_report}"'], False),
        ("python3 print", ["python3", "-c", f'print("{python_report}")'], False),
    ]


def prints_report(argv):
    result = subprocess.run(argv, capture_output=True, check=False)
    return result.returncode == 0 and result.stdout == REPORT.encode() and not result.stderr


def median_times(timed, runs):
    """Median wall time of each command in seconds, from one hyperfine run."""
    with tempfile.TemporaryDirectory() as scratch:
        results = Path(scratch) / "results.json"
        hyperfine = ["hyperfine", "-N", "--style", "basic", "--warmup", str(min(runs, 100)),
                     "--runs", str(runs), "--export-json", str(results)]
        for name, argv, _ in timed:
            hyperfine += ["--command-name", name, shlex.join(argv)]
        subprocess.run(hyperfine, check=True, stdout=sys.stderr)
        return [entry["median"] for entry in json.loads(results.read_text())["results"]]


def instructions(argv):
    """User-space instructions executed, counted by callgrind."""
    result = subprocess.run(
        ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *argv],
        capture_output=True, text=True, check=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def peak_rss_kib(argv):
    """Median of a few peak resident set sizes in KiB, from GNU time."""
    sizes = []
    for _ in range(5):
        result = subprocess.run(["/usr/bin/time", "-f", "%M", *argv],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True, check=True)
        sizes.append(int(result.stderr.split()[-1]))
    return statistics.median(sizes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--smoke", action="store_true",
                        help="a few runs only, to check that the benchmark works")
    options = parser.parse_args()

    if shutil.which("hyperfine") is None:
        sys.exit("bench: hyperfine is needed: sudo apt-get install hyperfine")

    floor = build()
    timed = []
    for name, argv, ours in commands(floor):
        if prints_report(argv):
            timed.append((name, argv, ours))
        elif ours:
            sys.exit(f"bench: {name} does not print the report exactly")
        else:
            print(f"bench: {name} does not print the report exactly; not timed", file=sys.stderr)

    medians = median_times(timed, runs=5 if options.smoke else 1500)

    has_valgrind = shutil.which("valgrind") is not None
    has_time = Path("/usr/bin/time").exists()
    counted = {}
    for name, argv, ours in timed:
        if ours:
            counted[name] = (instructions(argv) if has_valgrind else None,
                             peak_rss_kib(argv) if has_time else None)

    floor_time = medians[0]
    floor_instructions = counted[timed[0][0]][0]
    print(f"{datetime.date.today()}, {os.cpu_count()} cores,"
          f" {'smoke run, not for judging' if options.smoke else '1500 runs each'}")
    print()
    print("| command | median | × floor | instructions | × floor | peak RSS |")
    print("|---|---|---|---|---|---|")
    for (name, _, _), median in zip(timed, medians):
        row = f"| {name} | {median * 1000:.3f} ms | {median / floor_time:.2f} |"
        count, rss = counted.get(name, (None, None))
        row += f" {count:,} | {count / floor_instructions:.2f} |" if count else " | |"
        row += f" {rss / 1024:.2f} MiB |" if rss else " |"
        print(row)


if __name__ == "__main__":
    main()
