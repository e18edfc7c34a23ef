# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
"""What a user sees of ohm under varied conditions: the bytes on standard
output and standard error and the exit status, one case a row. The expected
report is the fixture's, in text mode, and every byte count below comes from
it. What a platform cannot arrange is declared once, at the end, with its
reason: a case that needs it does not exist there."""

import errno
import signal
from dataclasses import dataclass
from pathlib import Path

REPORT = (Path(__file__).parent.parent / "report.txt").read_text(encoding="ascii")

# Standard input.
NULL_DEVICE = "null device"
TEXT = "a pipe that holds some text and then ends"
SILENT_PIPE = "a pipe whose writer stays open and silent until ohm has exited"
TERMINAL = "a pseudo-terminal on which nobody types"
# Standard output or standard error; CLOSED serves standard input too.
PIPE = "pipe"
CLOSED = "closed"
REGULAR_FILE = "regular file"
PACKETS = "SOCK_SEQPACKET socket, read back write by write"
FULL_DEVICE = "/dev/full"
PIPE_WITHOUT_READER = "pipe whose reader has gone, as when a pager quits early"
FULL_NONBLOCKING_PIPE = "non-blocking pipe, full to the brim, that nobody reads"

# What a login shell gives at least; a case with an environment of its own
# names it.
USUAL_ENVIRONMENT = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
# The runner compiles the German locale into a folder of its own and
# points LOCPATH at it.
GERMAN = {"LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}


@dataclass(frozen=True)
class Fault:
    """A system call on standard output that fails with `error` without
    being made: the close, or the write of `count` bytes. The filter knows a
    write only by its byte count, which names a line only as long as no two
    lines are of the same length."""

    call: str
    error: int
    count: int | None = None


@dataclass(frozen=True)
class Case:
    name: str
    # What standard output and standard error hold at the end: the bytes, a
    # tuple of the writes for PACKETS, or None where the stream cannot be
    # read back. The status is the exit status, or minus the signal that
    # ended ohm, as subprocess gives it.
    out: str | tuple[str, ...] | None
    err: str | tuple[str, ...] | None
    status: int
    args: tuple[str, ...] = ()
    env: dict[str, str] | None = None
    stdin: str = NULL_DEVICE
    stdout: str = PIPE
    stderr: str = PIPE
    ignored_signals: frozenset[signal.Signals] = frozenset()
    # For REGULAR_FILE: the size the file may grow to (RLIMIT_FSIZE).
    file_size_limit: int | None = None
    fault: Fault | None = None

    @property
    def environment(self) -> dict[str, str]:
        return USUAL_ENVIRONMENT if self.env is None else self.env


def table(system: str) -> list[Case]:
    """Every case, for ohm built for `system`, Linux or Windows."""
    windows = system == "Windows"
    report = REPORT.replace("\n", "\r\n") if windows else REPORT
    lines = report.splitlines(keepends=True)
    last_line = len(lines) - 1
    middle_of_second_line = len(lines[0]) + len(lines[1]) // 2

    def before_line(index: int) -> str:
        return "".join(lines[:index])

    def error(reason: str) -> str:
        return f"ohm: write error: {reason}\r\n" if windows else f"ohm: write error: {reason}\n"

    # Windows has no SIGPIPE and reports ERROR_NO_DATA for a pipe without
    # reader, for which its C runtime has no errno of its own and falls back
    # to EINVAL.
    pipe_without_reader = error("Invalid argument" if windows else "Broken pipe")
    file_too_large = error("File too large")
    ignoring_sigxfsz = frozenset({signal.SIGXFSZ})

    def prints_the_report(name: str, **conditions) -> Case:
        return Case(name, out=report, err="", status=0, **conditions)

    return [
        # ohm reads no arguments, so not even an option that other programs
        # answer with something else, or refuse, changes what it prints.
        # Standard input open but silent, as a pipe or a terminal nobody
        # types on, shows that ohm never waits for input: the run would time
        # out.
        prints_the_report("NoArguments"),
        prints_the_report("EmptyArguments", args=("", "")),
        prints_the_report("HelpOption", args=("--help",)),
        prints_the_report("ShortHelpOption", args=("-h",)),
        prints_the_report("VersionOption", args=("--version",)),
        prints_the_report("ShortVersionOption", args=("-V",)),
        prints_the_report("UnknownOption", args=("--no-such-option",)),
        prints_the_report("EndOfOptions", args=("--",)),
        prints_the_report("DashForStandardInput", args=("-",)),
        prints_the_report("VeryLongArgument", args=("A" * 100000,)),
        prints_the_report("EmptyEnvironment", env={}),
        prints_the_report("StdinClosed", stdin=CLOSED),
        prints_the_report("StdinFullOfText", stdin=TEXT),
        prints_the_report("StdinSilentPipe", stdin=SILENT_PIPE),
        prints_the_report("StdinSilentTerminal", stdin=TERMINAL),
        prints_the_report("StdoutToRegularFile", stdout=REGULAR_FILE),
        prints_the_report(
            "StdoutToFileWithRoomForExactlyTheReport",
            stdout=REGULAR_FILE,
            file_size_limit=len(report),
        ),
        # Written in pieces, a line could be torn apart by what other
        # programs write to the same terminal or log at the same time.
        Case("ComesOneWritePerLine", out=tuple(lines), err="", status=0, stdout=PACKETS),
        # A static C++ runtime knows only the C locale, so only a dynamic
        # build shows whether ohm lets the user's locale into its report.
        prints_the_report("KeepsDecimalPointInGermanLocale", env=GERMAN),
        Case(
            "StdoutOnFullDevice",
            out=None,
            err=error("No space left on device"),
            status=1,
            stdout=FULL_DEVICE,
        ),
        # The message, too, must be one write.
        Case(
            "StdoutOnFullDeviceAndStderrOnPacketSocket",
            out=None,
            err=(error("No space left on device"),),
            status=1,
            stdout=FULL_DEVICE,
            stderr=PACKETS,
        ),
        # Under wine too, where ohm.exe then has no usable standard output handle.
        Case("StdoutClosed", out=None, err=error("Bad file descriptor"), status=1, stdout=CLOSED),
        Case(
            "PipeWithoutReaderAndSigpipeIgnored",
            out=None,
            err=pipe_without_reader,
            status=1,
            stdout=PIPE_WITHOUT_READER,
            ignored_signals=frozenset({signal.SIGPIPE}),
        ),
        # A program must not take a refused non-blocking write for success.
        Case(
            "StdoutFullNonblockingPipe",
            out=None,
            err=error("Resource temporarily unavailable"),
            status=1,
            stdout=FULL_NONBLOCKING_PIPE,
        ),
        # The file cases fail the first write, one in the middle of the
        # second line, and only the last line; the file keeps what fitted.
        # They ignore SIGXFSZ, as a shell script or a service may, so that
        # the write fails with EFBIG rather than ending ohm.
        Case(
            "FileFullFromTheStart",
            out="",
            err=file_too_large,
            status=1,
            stdout=REGULAR_FILE,
            file_size_limit=0,
            ignored_signals=ignoring_sigxfsz,
        ),
        Case(
            "FileFullInTheSecondLine",
            out=report[:middle_of_second_line],
            err=file_too_large,
            status=1,
            stdout=REGULAR_FILE,
            file_size_limit=middle_of_second_line,
            ignored_signals=ignoring_sigxfsz,
        ),
        Case(
            "FileFullBeforeTheEmptyLine",
            out=before_line(last_line),
            err=file_too_large,
            status=1,
            stdout=REGULAR_FILE,
            file_size_limit=len(before_line(last_line)),
            ignored_signals=ignoring_sigxfsz,
        ),
        # Where a file system reports an error only on close, every line has
        # gone out, and still the program must fail.
        Case(
            "CloseFailsWithIoError",
            out=report,
            err=error("Input/output error"),
            status=1,
            fault=Fault("close", errno.EIO),
        ),
        Case(
            "CloseFailsWithQuotaExceeded",
            out=report,
            err=error("Disk quota exceeded"),
            status=1,
            fault=Fault("close", errno.EDQUOT),
        ),
        # After an interrupted close POSIX does not say whether the
        # descriptor is still open; the program cannot know its data reached
        # the file, so it must fail rather than retry or keep quiet.
        Case(
            "CloseInterrupted",
            out=report,
            err=error("Interrupted system call"),
            status=1,
            fault=Fault("close", errno.EINTR),
        ),
        # Standard output keeps what went before the failed write.
        *(
            Case(
                f"WriteOfThe{ordinal}LineFails",
                out=before_line(index),
                err=error("Input/output error"),
                status=1,
                fault=Fault("write", errno.EIO, len(lines[index])),
            )
            for ordinal, index in (("First", 0), ("Second", 1), ("Third", 2), ("Empty", last_line))
        ),
        # ohm catches no signal, so no handler of its own can have cut a
        # write short: an EINTR comes from the file system, as a FUSE server
        # may return it, and may meet every retry. The streams do not retry
        # it either, and ohm reports it like any other error.
        Case(
            "WriteInterrupted",
            out=before_line(1),
            err=error("Interrupted system call"),
            status=1,
            fault=Fault("write", errno.EINTR, len(lines[1])),
        ),
        # SIGPIPE ends the program before it can say anything, as a shell
        # pipeline expects, and so does SIGXFSZ for a file past its size
        # limit, as for any Unix tool; with standard error closed nothing can
        # be said, and the status still tells.
        Case(
            "PipeWithoutReaderAndSigpipeDefault",
            out=None,
            err="",
            status=-signal.SIGPIPE,
            stdout=PIPE_WITHOUT_READER,
        ),
        Case(
            "FileFullAndSigxfszDefault",
            out=report[:middle_of_second_line],
            err="",
            status=-signal.SIGXFSZ,
            stdout=REGULAR_FILE,
            file_size_limit=middle_of_second_line,
        ),
        Case(
            "StdoutOnFullDeviceAndStderrClosed",
            out=None,
            err=None,
            status=1,
            stdout=FULL_DEVICE,
            stderr=CLOSED,
        ),
    ]


# A Windows command line holds no more, and wine refuses a longer one.
LONGEST_COMMAND_LINE = 32767

# What each platform cannot arrange, and why. The Linux cases run natively
# and under qemu-user alike: the fault filter is loaded before the emulator
# starts, and qemu-user makes each of ohm's writes and its close as the same
# call on the same descriptor. The Windows cases run under wine, started
# from Linux: ohm's standard handles are made from Linux descriptors.
CANNOT = {
    "Linux": [],
    "Windows": [
        (
            lambda case: case.fault is not None,
            "no fault can be injected: wine makes ohm's writes on descriptors of its own and "
            "its close a request to wineserver, where no filter on descriptor 1 sees them",
        ),
        # Under wine the limit would bind the wineserver a run starts too,
        # which then crashes.
        (
            lambda case: case.file_size_limit is not None,
            "Windows has no file-size limit (RLIMIT_FSIZE) and no SIGXFSZ",
        ),
        (
            lambda case: case.stdout == FULL_NONBLOCKING_PIPE,
            "Windows pipes have no O_NONBLOCK to refuse a write for want of room: wine waits "
            "for room",
        ),
        (
            lambda case: case.stdout == PIPE_WITHOUT_READER
            and signal.SIGPIPE not in case.ignored_signals,
            "Windows has no SIGPIPE: a write to a pipe without reader fails, as "
            "PipeWithoutReaderAndSigpipeIgnored shows",
        ),
        (
            lambda case: case.env is GERMAN,
            "a Windows program takes no locale from its environment: only setlocale, which "
            "ohm never calls, could change its C runtime's",
        ),
        (
            lambda case: sum(len(arg) + 3 for arg in case.args) > LONGEST_COMMAND_LINE,
            f"a Windows command line holds at most {LONGEST_COMMAND_LINE} characters",
        ),
    ],
}


def split(system: str) -> tuple[list[Case], list[tuple[Case, str]]]:
    """The cases that exist for `system`, and those left out, each with why."""
    kept, left_out = [], []
    for case in table(system):
        reasons = [reason for cannot, reason in CANNOT[system] if cannot(case)]
        if reasons:
            left_out.append((case, reasons[0]))
        else:
            kept.append(case)
    return kept, left_out
