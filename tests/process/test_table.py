# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""Runs each case of cases.py: ohm, as a process of its own, under the
case's conditions and in its environment alone, under the emulator where
there is one, and what it left on its standard output and standard error."""

import contextlib
import os
import pty
import resource
import shutil
import signal
import socket
import subprocess
import tempfile
from pathlib import Path

import pytest

import cases

# Long enough for anything run here, wine included, even on a loaded
# machine, and short enough that a run which waits for input fails its case
# by name well before CTest's own timeout.
DEADLINE_SECONDS = 10

EMULATOR_PACKAGES = {"wine": "wine"}


def pytest_generate_tests(metafunc):
    if "case" in metafunc.fixturenames:
        kept, _ = cases.split(metafunc.config.getoption("system"))
        metafunc.parametrize("case", kept, ids=[case.name for case in kept])


@pytest.fixture(scope="session")
def emulator(pytestconfig):
    """The emulator's command, its first word a full path, as the emulator's
    own environment cannot be searched."""
    words = pytestconfig.getoption("emulator")
    if not words:
        return []
    found = shutil.which(words[0])
    if found is None:
        package = EMULATOR_PACKAGES.get(Path(words[0]).name, "qemu-user")
        pytest.skip(f"needs {words[0]} (Debian package {package})")
    return [found, *words[1:]]


@pytest.fixture(scope="session")
def emulator_environment(pytestconfig, emulator):
    """What the emulator needs to start: wine its prefix, which CTest gives
    the tests a folder of their own for, and quiet; qemu-user nothing.

    Every process of a wine prefix holds the standard streams of the run that
    started it, and a run waits for its streams to end. So a server of the
    session's own, and wine's services started with nothing attached, leave
    each run's streams to ohm alone."""
    if pytestconfig.getoption("system") != "Windows":
        yield {}
        return
    needed = {name: os.environ[name] for name in ("HOME", "WINEPREFIX") if name in os.environ}
    environment = {**needed, "WINEDEBUG": "-all"}
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    server_command = [shutil.which("wineserver") or "wineserver"]
    with subprocess.Popen([*server_command, "--foreground", "--persistent"], env=environment, **quiet) as server:
        # Makes the prefix where there is none yet, which takes a while.
        subprocess.run([*emulator, "wineboot"], env=environment, check=True, timeout=40, **quiet)
        yield environment
        # Only a server of this session's: another may serve someone else.
        if server.poll() is None:
            subprocess.run([*server_command, "--kill"], env=environment, timeout=DEADLINE_SECONDS)


@pytest.fixture(scope="session")
def german():
    """The German locale's variables, with LOCPATH at the locale compiled
    into a folder for the session, which it leaves behind."""
    localedef, locale = shutil.which("localedef"), shutil.which("locale")
    if not (localedef and locale and Path("/usr/share/i18n/locales/de_DE").exists()):
        pytest.skip("needs localedef and the de_DE locale source (Debian package locales)")
    with tempfile.TemporaryDirectory(prefix="ohm-locales-") as folder:
        subprocess.run(
            [localedef, "-i", "de_DE", "-f", "UTF-8", f"{folder}/de_DE.UTF-8"],
            env={},
            check=True,
            capture_output=True,
            timeout=DEADLINE_SECONDS,
        )
        environment = {**cases.GERMAN, "LOCPATH": folder}
        # Without a German locale to load, the environment would fall back
        # to the C locale and the case would prove nothing.
        point = subprocess.run(
            [locale, "decimal_point"], env=environment, capture_output=True, timeout=DEADLINE_SECONDS
        )
        assert point.stdout == b",\n", point.stderr
        yield environment


def fault_filter(fault):
    """A libseccomp filter that lets every call through but the fault's."""
    try:
        import seccomp  # pylint: disable=import-outside-toplevel
    except ImportError:
        pytest.skip("needs libseccomp's Python bindings (Debian package python3-seccomp)")
    rules = [seccomp.Arg(0, seccomp.EQ, 1)]
    if fault.count is not None:
        rules.append(seccomp.Arg(2, seccomp.EQ, fault.count))
    fault_filter = seccomp.SyscallFilter(seccomp.ALLOW)
    fault_filter.add_rule(seccomp.ERRNO(fault.error), fault.call, *rules)
    return fault_filter


def receive_packets(end):
    packets = []
    while packet := end.recv(65536):
        packets.append(packet.decode("latin-1"))
    return tuple(packets)


def read_file(file):
    file.seek(0)
    return file.read().decode("latin-1")


def arrange_input(kind, stack):
    """What subprocess takes for standard input."""
    if kind in (cases.NULL_DEVICE, cases.CLOSED):
        return subprocess.DEVNULL
    if kind == cases.TERMINAL:
        try:
            master, slave = pty.openpty()
        except OSError as error:
            pytest.skip(f"no pseudo-terminal can be opened: {error}")
        for end in (master, slave):
            stack.callback(os.close, end)
        return slave
    if kind not in (cases.TEXT, cases.SILENT_PIPE):
        raise ValueError(f"no way to arrange standard input as {kind!r}")
    reader, writer = os.pipe()
    stack.callback(os.close, reader)
    if kind == cases.TEXT:
        # Small enough for the pipe to hold it all before ohm starts.
        os.write(writer, b"x" * 4000)
        os.close(writer)
    else:
        stack.callback(os.close, writer)
    return reader


def arrange_output(kind, stack):
    """What subprocess takes for standard output or standard error, and how
    to read it back once ohm has exited, given what subprocess read."""
    if kind == cases.PIPE:
        return subprocess.PIPE, lambda piped: piped.decode("latin-1")
    if kind == cases.REGULAR_FILE:
        file = stack.enter_context(tempfile.TemporaryFile())
        return file, lambda _: read_file(file)
    if kind == cases.PACKETS:
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        stack.enter_context(ours)
        # Closed once ohm has it, so that the last read ends when ohm does.
        stack.callback(theirs.close)
        return theirs, lambda _: receive_packets(ours)
    if kind == cases.FULL_DEVICE:
        return stack.enter_context(open("/dev/full", "wb")), lambda _: None
    if kind == cases.CLOSED:
        return subprocess.DEVNULL, lambda _: None
    if kind not in (cases.PIPE_WITHOUT_READER, cases.FULL_NONBLOCKING_PIPE):
        raise ValueError(f"no way to arrange an output stream as {kind!r}")
    reader, writer = os.pipe2(os.O_NONBLOCK if kind == cases.FULL_NONBLOCKING_PIPE else 0)
    stack.callback(os.close, writer)
    if kind == cases.PIPE_WITHOUT_READER:
        os.close(reader)
    else:
        # Page-sized writes first, then single bytes into the last page's room.
        stack.callback(os.close, reader)
        for size in (4096, 1):
            with contextlib.suppress(BlockingIOError):
                while True:
                    os.write(writer, b"x" * size)
    return writer, lambda _: None


def run(command, case, environment):
    """What ohm left on its standard output and standard error, and its status."""
    fault = fault_filter(case.fault) if case.fault else None
    closed = [
        fd
        for fd, kind in enumerate((case.stdin, case.stdout, case.stderr))
        if kind == cases.CLOSED
    ]

    # Between fork and exec. subprocess has already set SIGPIPE and SIGXFSZ
    # back to their defaults, which the tester may have inherited ignored.
    def prepare():
        for fd in closed:
            os.close(fd)
        for number in case.ignored_signals:
            signal.signal(number, signal.SIG_IGN)
        if case.file_size_limit is not None:
            limit = case.file_size_limit
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        # Last, so that the filter judges only the program's own calls.
        if fault:
            fault.load()

    with contextlib.ExitStack() as stack:
        stdin = arrange_input(case.stdin, stack)
        stdout, read_out = arrange_output(case.stdout, stack)
        stderr, read_err = arrange_output(case.stderr, stack)
        with subprocess.Popen(
            [*command, *case.args],
            stdin=stdin,
            stdout=stdout,
            stderr=stderr,
            env=environment,
            preexec_fn=prepare,
        ) as process:
            for end in (stdin, stdout, stderr):
                if isinstance(end, socket.socket):
                    end.close()
            try:
                piped_out, piped_err = process.communicate(timeout=DEADLINE_SECONDS)
            except subprocess.TimeoutExpired:
                process.kill()
                pytest.fail(f"ohm was still running after {DEADLINE_SECONDS} s")
        return {
            "out": read_out(piped_out),
            "err": read_err(piped_err),
            "status": process.returncode,
        }


def test_case(case, pytestconfig, emulator, emulator_environment, request):
    environment = request.getfixturevalue("german") if case.env is cases.GERMAN else case.environment
    outcome = run([*emulator, pytestconfig.getoption("ohm")], case, {**environment, **emulator_environment})
    assert outcome == {"out": case.out, "err": case.err, "status": case.status}


def test_report_lines_differ_in_length():
    """The fault filter knows a write only by its byte count, so two lines
    of the same length would make the write cases fail another line than the
    one they name."""
    lengths = [len(line) for line in cases.REPORT.splitlines(keepends=True)]
    assert len(set(lengths)) == len(lengths), f"line lengths: {lengths}"
