#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""Start-up benchmark: ohm against the least a program can do to print the
same report, and against a shell and a Python one-liner.

Builds what it needs and copies every binary it built into one folder, the
same way, so that none of them is timed straight after the linker wrote it.
Checks that every command prints exactly the report, then times them in
several rounds, each one hyperfine run with the commands in a new random
order, and prints one table: each command's time as a ratio to the C floor
(bench/floor.c), the median over the rounds and its range. Where valgrind
is installed it adds user-space instruction counts, which do not vary from
run to run, and where GNU time is, the peak resident set size. Everything
runs in an empty environment: the C library reads every environment
variable at start-up, so the caller's would otherwise show in the figures.

The bare floor (bench/floor_bare.c) makes the same four writes with no C
library at all, the physical floor; it is skipped on architectures whose
system calls it does not spell out.

    python3 bench/run.py           # the full run, figures for the README
    python3 bench/run.py --smoke   # a few runs, to check the benchmark works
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
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build"
BENCH_BUILD = BUILD / "bench"

# The report every timed command must print, byte for byte: the tests'
# fixture.
REPORT = (ROOT / "tests" / "report.txt").read_bytes()

# The environment every measured command runs in, as after `env -i`.
EMPTY_ENVIRONMENT = {}

# ELF's numbers for a program interpreter's header and a position
# independent binary.
PT_INTERP = 3
ET_DYN = 3

FULL = {"rounds": 5, "runs": 1500, "rss_samples": 5}
SMOKE = {"rounds": 2, "runs": 5, "rss_samples": 3}

# Tools as (name, command, Debian package, required, what is lost without
# it). GNU time by its path: shells have a time of their own.
TOOLS = [
    ("cmake", "cmake", "cmake", True, None),
    ("cc", "cc", "gcc", True, None),
    ("hyperfine", "hyperfine", "hyperfine", True, None),
    ("valgrind", "valgrind", "valgrind", False, "no instruction counts"),
    ("time", "/usr/bin/time", "time", False, "no peak RSS"),
]


def find_tools():
    """Where each tool is, or None, by the tool's name. Fails in one line
    naming every missing required tool and its package; says on stderr what
    a missing optional one costs."""
    where = {name: shutil.which(command) for name, command, _, _, _ in TOOLS}
    missing = [(command, package) for name, command, package, required, _ in TOOLS
               if required and where[name] is None]
    if missing:
        names = ", ".join(f"{command} (Debian package {package})" for command, package in missing)
        packages = " ".join(package for _, package in missing)
        sys.exit(f"bench: missing {names}; install with: sudo apt-get install {packages}")
    for name, command, package, required, loss in TOOLS:
        if not required and where[name] is None:
            print(f"bench: {command} not found (Debian package {package}): {loss}",
                  file=sys.stderr)
    return where


def build_bare_floor(cc):
    """Builds the bare floor, floor.c on floor_bare.c instead of the C
    library, as a static PIE, or plain static where the toolchain cannot
    link a static PIE without a C library. Returns the binary and how it
    is linked, or (None, None) where floor_bare.c has no system calls for
    the target."""
    sources = [str(ROOT / "bench" / "floor_bare.c"), str(ROOT / "bench" / "floor.c")]
    binary = BENCH_BUILD / "floor_bare"
    flags = ["-O2", "-nostdlib", "-ffreestanding", "-fno-stack-protector",
             "-fno-asynchronous-unwind-tables"]
    failures = []
    for linking in ("static-pie", "static"):
        result = subprocess.run([cc, *flags, f"-{linking}", "-o", str(binary), *sources],
                                capture_output=True, text=True, check=False)
        if result.returncode == 0 and prints_report([str(binary)]):
            return binary, linking
        if "no raw system calls" in result.stderr:
            print(f"bench: bare floor skipped: no raw system calls for {platform.machine()}"
                  " in floor_bare.c (x86-64 and AArch64 only)", file=sys.stderr)
            return None, None
        failures.append(f"-{linking}: " + (result.stderr.strip() or "does not print the report"))
    sys.exit("bench: cannot build the bare floor\n" + "\n".join(failures))


def linking(binary):
    """How an ELF binary is linked, read from its headers: "dynamic" with a
    program interpreter (a PT_INTERP program header), else "static-pie"
    where it is position independent (of type ET_DYN), else "static"."""
    data = Path(binary).read_bytes()
    if data[:4] != b"\x7fELF":
        sys.exit(f"bench: {binary} is no ELF binary")
    order = "<" if data[5] == 1 else ">"
    # Where the program headers are, in ELF64 (class 2) or ELF32.
    offsets, layout = ((32, 54), "Q") if data[4] == 2 else ((28, 42), "I")
    e_type, = struct.unpack_from(order + "H", data, 16)
    phoff, = struct.unpack_from(order + layout, data, offsets[0])
    phentsize, phnum = struct.unpack_from(order + "HH", data, offsets[1])
    for index in range(phnum):
        p_type, = struct.unpack_from(order + "I", data, phoff + index * phentsize)
        if p_type == PT_INTERP:
            return "dynamic"
    return "static-pie" if e_type == ET_DYN else "static"


def build(tools):
    """Builds ohm as released (the release preset) and dynamically, and
    both floors. Returns the built binaries as (name, path), the C floor
    first."""
    for preset in ("release", "dynamic"):
        for step in (["--preset", preset], ["--build", "--preset", preset]):
            subprocess.run([tools["cmake"], *step], cwd=ROOT, check=True,
                           stdout=subprocess.DEVNULL)
    BENCH_BUILD.mkdir(parents=True, exist_ok=True)
    floor = BENCH_BUILD / "floor"
    subprocess.run([tools["cc"], "-O2", "-static", "-o", str(floor),
                    str(ROOT / "bench" / "floor.c")], check=True)
    built = [("floor (C, 4 writes)", floor)]
    bare, bare_linking = build_bare_floor(tools["cc"])
    if bare is not None:
        built.append((f"bare floor (no C library, {bare_linking})", bare))
    release = BUILD / "release" / "ohm"
    built += [(f"ohm (release, {linking(release)})", release),
              ("ohm (dynamic)", BUILD / "dynamic" / "ohm")]
    return built


def copy_all(built, folder):
    """Copies every built binary into folder with the same call. A binary the
    linker has just written takes a few more page faults to start than a
    copy of the same bytes, and how a file was written changes how many, so
    every timed binary is a copy, made alike."""
    copies = []
    for index, (name, path) in enumerate(built):
        copy = Path(folder) / f"{index}-{path.name}"
        shutil.copy2(path, copy)
        copies.append((name, copy))
    return copies


def python_interpreter():
    """The distribution's python3 where there is one, as /bin/sh is the
    distribution's shell; else the interpreter that python3 on the PATH
    runs, or None. A python3 on the PATH may be a wrapper script (pyenv puts
    one there) that would be timed along with the interpreter; the
    interpreter names itself."""
    if os.access("/usr/bin/python3", os.X_OK):
        return "/usr/bin/python3"
    python = shutil.which("python3")
    if python is None:
        print("bench: python3 not found; its row is left out", file=sys.stderr)
        return None
    result = subprocess.run([python, "-c", "import sys; print(sys.executable)"],
                            capture_output=True, text=True, check=False)
    executable = result.stdout.strip()
    return executable if result.returncode == 0 and executable else python


def commands(copies):
    """The timed commands as (name, argv, ours), the C floor first. Ours are
    the floors and ohm, run as copies: they must print the report, and only
    they are counted by callgrind and GNU time. The peers run as installed;
    a peer that is missing or prints something else is dropped."""
    timed = [(name, [str(path)], True) for name, path in copies]
    # The report as printf's format: its backslashes and per cent signs
    # doubled, its newlines as \n, quoted for the shell.
    text = REPORT.decode()
    shell_format = text.replace("\\", "\\\\").replace("%", "%%").replace("\n", "\\n")
    timed.append(("sh printf", ["/bin/sh", "-c", f"printf {shlex.quote(shell_format)}"], False))
    python = python_interpreter()
    if python is not None:
        timed.append(("python3 print", [python, "-c", f"print({text!r}, end='')"], False))
    return timed


def prints_report(argv):
    result = subprocess.run(argv, capture_output=True, check=False, env=EMPTY_ENVIRONMENT)
    return result.returncode == 0 and result.stdout == REPORT and not result.stderr


def shuffled_orders(count, rounds, rng):
    """One random order of count commands per round, each unlike the one
    before, so that no command always runs first or after the same one."""
    orders = []
    for _ in range(rounds):
        order = list(range(count))
        while True:
            rng.shuffle(order)
            if count < 2 or not orders or order != orders[-1]:
                break
        orders.append(list(order))
    return orders


def time_round(hyperfine, timed, order, runs, quiet):
    """Median wall time in seconds of each command, indexed as timed, from one
    hyperfine run over the commands in the given order. Quiet keeps
    hyperfine's report out of the log unless it fails."""
    with tempfile.TemporaryDirectory() as scratch:
        results = Path(scratch) / "results.json"
        argv = [hyperfine, "-N", "--style", "basic", "--warmup", str(min(runs, 100)),
                "--runs", str(runs), "--export-json", str(results)]
        for index in order:
            name, command, _ = timed[index]
            argv += ["--command-name", name, shlex.join(command)]
        if quiet:
            result = subprocess.run(argv, capture_output=True, text=True, check=False,
                                    env=EMPTY_ENVIRONMENT)
            if result.returncode != 0:
                sys.stderr.write(result.stdout + result.stderr)
        else:
            result = subprocess.run(argv, stdout=sys.stderr, check=False, env=EMPTY_ENVIRONMENT)
        if result.returncode != 0:
            sys.exit(f"bench: hyperfine failed with status {result.returncode}")
        medians = [entry["median"] for entry in json.loads(results.read_text())["results"]]
    by_command = [0.0] * len(timed)
    for index, median in zip(order, medians):
        by_command[index] = median
    return by_command


def instructions(valgrind, argv):
    """User-space instructions executed, counted by callgrind."""
    result = subprocess.run(
        [valgrind, "--tool=callgrind", "--callgrind-out-file=/dev/null", *argv],
        capture_output=True, text=True, check=True, env=EMPTY_ENVIRONMENT)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def peak_rss_kib(time, argv, samples):
    """Median of a few peak resident set sizes in KiB, from GNU time."""
    sizes = []
    for _ in range(samples):
        result = subprocess.run([time, "-f", "%M", *argv],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True, check=True, env=EMPTY_ENVIRONMENT)
        sizes.append(int(result.stderr.split()[-1]))
    return statistics.median(sizes)


def ratio(value):
    """A ratio to two decimals, or to two significant digits below 0.1."""
    return f"{value:.2f}" if value >= 0.1 else f"{value:.2g}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--smoke", action="store_true",
                        help="a few runs only, to check that the benchmark works")
    parser.add_argument("--seed", type=int,
                        help="seed of the commands' order in each round (default: random)")
    options = parser.parse_args()
    plan = SMOKE if options.smoke else FULL
    seed = options.seed if options.seed is not None else random.SystemRandom().randrange(2**32)

    tools = find_tools()
    built = build(tools)
    with tempfile.TemporaryDirectory(prefix="copies-", dir=BENCH_BUILD) as folder:
        timed = []
        for name, argv, ours in commands(copy_all(built, folder)):
            if prints_report(argv):
                timed.append((name, argv, ours))
            elif ours:
                sys.exit(f"bench: {name} does not print the report exactly")
            else:
                print(f"bench: {name} does not print the report exactly; not timed",
                      file=sys.stderr)

        orders = shuffled_orders(len(timed), plan["rounds"], random.Random(seed))
        rounds = []
        for number, order in enumerate(orders, start=1):
            if not options.smoke:
                print(f"bench: round {number} of {len(orders)}", file=sys.stderr)
            rounds.append(time_round(tools["hyperfine"], timed, order, plan["runs"],
                                     quiet=options.smoke))

        counted = {}
        for name, argv, ours in timed:
            if ours:
                count = instructions(tools["valgrind"], argv) if tools["valgrind"] else None
                rss = (peak_rss_kib(tools["time"], argv, plan["rss_samples"])
                       if tools["time"] else None)
                counted[name] = (count, rss)

    floor_name = timed[0][0]
    floor_instructions = counted[floor_name][0]
    print(f"{datetime.date.today()}, {platform.machine()}, {os.cpu_count()} cores,"
          f" {plan['rounds']} rounds of {plan['runs']} runs each"
          f"{', smoke run, not for judging' if options.smoke else ''}")
    print()
    print("| command | median | × floor (min–max) | instructions | × floor | peak RSS |")
    print("|---|---|---|---|---|---|")
    for index, (name, _, _) in enumerate(timed):
        times = [medians[index] for medians in rounds]
        ratios = [medians[index] / medians[0] for medians in rounds]
        row = f"| {name} | {statistics.median(times) * 1000:.3f} ms |"
        if index == 0:
            row += " 1.00 |"
        else:
            row += (f" {ratio(statistics.median(ratios))}"
                    f" ({ratio(min(ratios))}–{ratio(max(ratios))}) |")
        count, rss = counted.get(name, (None, None))
        row += f" {count:,} | {ratio(count / floor_instructions)} |" if count else " | |"
        row += f" {rss / 1024:.2f} MiB |" if rss else " |"
        print(row)
    print()
    print("All figures in an empty environment (env -i): timings, instructions and peak RSS.")
    print(f"median: over {plan['rounds']} rounds, of each round's median."
          " × floor (min–max): the median of the rounds' ratios to the C floor,"
          " and the lowest and highest round.")
    print("Each round is one hyperfine -N run with the commands in a new random order"
          f" (--seed {seed} repeats them).")
    peers = ", ".join(argv[0] for _, argv, ours in timed if not ours)
    print("The floors and ohm ran as copies in one folder, all made with shutil.copy2;"
          f" the others as installed ({peers}).")
    notes = []
    notes.append("instructions: user-space, counted by callgrind" if tools["valgrind"] else
                 "instructions: not counted, valgrind missing (Debian package valgrind)")
    notes.append(f"peak RSS: /usr/bin/time -f %M, median of {plan['rss_samples']}"
                 if tools["time"] else
                 "peak RSS: not measured, /usr/bin/time missing (Debian package time)")
    print("; ".join(notes) + ".")


if __name__ == "__main__":
    main()
