#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""Start-up benchmark: ohm against the least a program can do to print the
same report, the C floor (bench/floor.c) and the bare floor with no C
library (bench/floor_bare.c, x86-64 and AArch64 only), and against a shell
and a Python one-liner.

Every command must print exactly the report, and runs in an empty
environment: the C library reads every environment variable at start-up.
The built ones run as copies made alike in one folder, since a binary fresh
from the linker takes more page faults to start. hyperfine times them in
rounds, each in a new random order; callgrind counts the built ones'
instructions and GNU time their peak RSS.

    python3 bench/run.py           # the figures for HACKING
    python3 bench/run.py --smoke   # a few runs, to check that it works
"""

import argparse
import datetime
import json
import os
import platform
import random
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
REPORT = (ROOT / "tests" / "report.txt").read_bytes()
TOOLS = {"cmake": "cmake", "cc": "gcc", "readelf": "binutils", "hyperfine": "hyperfine",
         "valgrind": "valgrind", "/usr/bin/time": "time"}


def run(*argv, env=None):
    """Runs argv and returns what it printed; shows that and exits where it fails."""
    result = subprocess.run(argv, capture_output=True, text=True, env=env, check=False)
    if result.returncode != 0:
        sys.exit(f"{result.stdout}{result.stderr}bench: {shlex.join(argv)} failed")
    return result


def build(folder):
    """Builds ohm as released and dynamically, and both floors, and copies them
    into folder. Returns them as (name, copy), the C floor first."""
    for preset in ("release", "dynamic"):
        run("cmake", "--preset", preset)
        run("cmake", "--build", "--preset", preset)
    floors = ROOT / "build" / "bench"
    floors.mkdir(parents=True, exist_ok=True)
    run("cc", "-O2", "-static", "-o", f"{floors}/floor", f"{ROOT}/bench/floor.c")
    built = [("floor (C, 4 writes)", floors / "floor")]
    bare = ["cc", "-O2", "-nostdlib", "-ffreestanding", "-fno-stack-protector",
            "-fno-asynchronous-unwind-tables", "-o", f"{floors}/floor_bare",
            f"{ROOT}/bench/floor_bare.c", f"{ROOT}/bench/floor.c"]
    # A static PIE where the toolchain links one without a C library.
    for linking in ("-static-pie", "-static"):
        result = subprocess.run(bare + [linking], capture_output=True, text=True, check=False)
        if result.returncode == 0:
            built.append((f"bare floor (no C library, {linking[1:]})", floors / "floor_bare"))
            break
        if "no raw system calls" in result.stderr:
            print(f"bench: no bare floor: floor_bare.c has no raw system calls for"
                  f" {platform.machine()}", file=sys.stderr)
            break
    else:
        sys.exit(f"{result.stderr}bench: cannot build the bare floor")
    release = ROOT / "build" / "release" / "ohm"
    built += [(f"ohm (release, {linking_of(release)})", release),
              ("ohm (dynamic)", ROOT / "build" / "dynamic" / "ohm")]
    for index, (name, binary) in enumerate(built):
        built[index] = (name, Path(shutil.copy2(binary, Path(folder) / f"{index}-{binary.name}")))
    return built


def linking_of(binary):
    """dynamic with a program interpreter, else static-pie where position independent."""
    headers = run("readelf", "--file-header", "--program-headers", str(binary)).stdout
    if "program interpreter" in headers:
        return "dynamic"
    return "static-pie" if re.search(r"Type: +DYN", headers) else "static"


def time_rounds(commands, rounds, runs, smoke):
    """Each command's median wall time in each round, as rounds[round][command]."""
    medians = []
    for number in range(rounds):
        if not smoke:
            print(f"bench: round {number + 1} of {rounds}", file=sys.stderr)
        order = random.sample(range(len(commands)), len(commands))
        with tempfile.TemporaryDirectory() as scratch:
            results = Path(scratch) / "results.json"
            argv = [shutil.which("hyperfine"), "-N", "--style", "basic", "--warmup",
                    str(min(runs, 100)), "--runs", str(runs), "--export-json", str(results)]
            for index in order:
                argv += ["--command-name", commands[index][0], shlex.join(commands[index][1])]
            run(*argv, env={})
            by_order = [entry["median"] for entry in json.loads(results.read_text())["results"]]
        medians.append([by_order[order.index(index)] for index in range(len(commands))])
    return medians


def instructions(argv):
    """User-space instructions, counted by callgrind."""
    log = run("valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *argv, env={})
    return int(re.search(r"Collected : (\d+)", log.stderr).group(1))


def peak_rss_kib(argv, samples):
    """The median of a few peak resident set sizes, by GNU time."""
    return statistics.median(int(run("/usr/bin/time", "-f", "%M", *argv, env={}).stderr.split()[-1])
                             for _ in range(samples))


def ratio(value):
    return f"{value:.2f}" if value >= 0.1 else f"{value:.2g}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--smoke", action="store_true", help="two short rounds, to check it works")
    smoke = parser.parse_args().smoke
    os.chdir(ROOT)
    rounds, runs, rss_samples = (2, 5, 3) if smoke else (5, 1500, 5)
    missing = [f"{tool} (Debian package {package})" for tool, package in TOOLS.items()
               if shutil.which(tool) is None]
    if missing:
        sys.exit(f"bench: missing {', '.join(missing)}")

    with tempfile.TemporaryDirectory() as folder:
        built = [(name, [str(copy)]) for name, copy in build(folder)]
        shell_format = REPORT.decode().replace("\\", "\\\\").replace("%", "%%").replace("\n", "\\n")
        commands = built + [
            ("sh printf", ["/bin/sh", "-c", f"printf {shlex.quote(shell_format)}"]),
            ("python3 print", [sys.executable, "-c", f"print({REPORT.decode()!r}, end='')"])]
        for name, argv in commands:
            result = subprocess.run(argv, capture_output=True, env={}, check=False)
            if (result.returncode, result.stdout, result.stderr) != (0, REPORT, b""):
                sys.exit(f"bench: {name} does not print exactly the report")
        medians = time_rounds(commands, rounds, runs, smoke)
        counts = [(instructions(argv), peak_rss_kib(argv, rss_samples)) for _, argv in built]

    print(f"{datetime.date.today()}, {platform.machine()}, {os.cpu_count()} cores, {rounds}"
          f" rounds of {runs} runs{', smoke run, not for judging' if smoke else ''}\n")
    print("| command | median | × floor (min–max) | instructions | × floor | peak RSS |")
    print("|---|---|---|---|---|---|")
    for index, (name, _) in enumerate(commands):
        ratios = [round_medians[index] / round_medians[0] for round_medians in medians]
        times = f"{statistics.median(round_medians[index] for round_medians in medians) * 1000:.3f} ms"
        spread = (f"{ratio(statistics.median(ratios))} ({ratio(min(ratios))}–{ratio(max(ratios))})"
                  if index else "1.00")
        counted = " | | |"
        if index < len(counts):
            count, rss = counts[index]
            counted = f" {count:,} | {ratio(count / counts[0][0])} | {rss / 1024:.2f} MiB |"
        print(f"| {name} | {times} | {spread} |{counted}")


if __name__ == "__main__":
    main()
