#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""Start-up benchmark: ohm, as the static PIE and its dynamic twin, against
the C floor (bench/floor.c, the least a program can do to print the same
report) and a shell and a Python one-liner.

Every command must print exactly the report, and runs in an empty
environment: the C library reads every environment variable at start-up.
The built ones run as copies made alike in one folder, since a binary fresh
from the linker takes more page faults to start. hyperfine -N times them,
callgrind counts their user-space instructions, GNU time their peak RSS.

    python3 bench/run.py           # the figures, with the date and machine
    python3 bench/run.py --smoke   # a few runs, to check that it works
"""

import argparse, datetime, json, os, platform, re, shlex, shutil, statistics, subprocess, sys, tempfile
from pathlib import Path

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
REPORT = Path(f"{ROOT}/tests/report.txt").read_bytes()
TOOLS = {"cmake": "cmake", "cc": "gcc", "hyperfine": "hyperfine", "valgrind": "valgrind",
         "/usr/bin/time": "time"}


def run(argv, env=None):
    """What argv printed; where it fails, shows that and exits."""
    result = subprocess.run(argv, capture_output=True, env=env, check=False)
    if result.returncode != 0:
        sys.exit(f"{(result.stdout + result.stderr).decode()}bench: {shlex.join(argv)} failed")
    return result


def build(folder):
    """The C floor and ohm as released, as (name, argv of a copy in folder), the floor first."""
    run(["cmake", "--workflow", "--preset", "release"])
    run(["cc", "-O2", "-static", "-o", f"{folder}/floor", f"{ROOT}/bench/floor.c"])
    release = f"{ROOT}/build/release"
    # Only where the platform has a static PIE does ohm have a dynamic twin.
    ohm = ([("ohm (static PIE)", f"{release}/ohm"), ("ohm (dynamic)", f"{release}/dynamic/ohm")]
           if os.path.exists(f"{release}/dynamic/ohm") else [("ohm", f"{release}/ohm")])
    built = [("C floor (static)", f"{folder}/floor")] + ohm
    return [(name, [shutil.copy2(binary, f"{folder}/{index}")])
            for index, (name, binary) in enumerate(built)]


parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--smoke", action="store_true", help="a few runs, to check that it works")
smoke = parser.parse_args().smoke
runs, rss_samples = (5, 3) if smoke else (3000, 5)
missing = [f"{tool} (Debian package {package})"
           for tool, package in TOOLS.items() if not shutil.which(tool)]
if missing:
    sys.exit(f"bench: missing {', '.join(missing)}")
os.chdir(ROOT)

with tempfile.TemporaryDirectory() as folder:
    text = REPORT.decode()
    shell_format = text.replace("\\", "\\\\").replace("%", "%%").replace("\n", "\\n")
    commands = build(folder) + [
        ("sh printf", ["/bin/sh", "-c", f"printf {shlex.quote(shell_format)}"]),
        ("python3 print", [sys.executable, "-c", f"print({text!r}, end='')"])]
    for name, argv in commands:
        result = subprocess.run(argv, capture_output=True, env={}, check=False)
        if (result.returncode, result.stdout, result.stderr) != (0, REPORT, b""):
            sys.exit(f"bench: {name} does not print exactly tests/report.txt")

    hyperfine = [shutil.which("hyperfine"), "-N", "--warmup", str(min(runs, 100)), "--runs", str(runs),
                 "--export-json", f"{folder}/times.json"]
    for name, argv in commands:
        hyperfine += ["--command-name", name, shlex.join(argv)]
    print(f"bench: timing {len(commands)} commands, {runs} runs each", file=sys.stderr)
    run(hyperfine, env={})
    times = json.loads(Path(f"{folder}/times.json").read_text(encoding="utf-8"))["results"]
    valgrind = [shutil.which("valgrind"), "--tool=callgrind", "--callgrind-out-file=/dev/null"]
    counts = [int(re.search(rb"Collected : (\d+)", run(valgrind + argv, env={}).stderr)[1])
              for _, argv in commands]
    rss = [statistics.median(int(run(["/usr/bin/time", "-f", "%M", *argv], env={}).stderr.split()[-1])
                             for _ in range(rss_samples)) for _, argv in commands]

print(f"{datetime.date.today()}, {platform.machine()}, {os.cpu_count()} cores, {runs} runs each"
      f"{', a smoke run, not for judging' if smoke else ''}\n")
print("| command | mean ± sd | median | × floor | instructions | × floor | peak RSS |")
print("|---|---|---|---|---|---|---|")
for (name, _), time, count, kib in zip(commands, times, counts, rss):
    print(f"| {name} | {time['mean'] * 1e3:.3f} ± {time['stddev'] * 1e3:.3f} ms"
          f" | {time['median'] * 1e3:.3f} ms | {time['median'] / times[0]['median']:.2f}"
          f" | {count:,} | {count / counts[0]:.2f} | {kib / 1024:.2f} MiB |")
