// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Runs a program as a separate process under chosen conditions and tells
// what a user would see: the bytes on standard output and standard error
// and the exit status. posix.cpp (fork, exec, a seccomp filter for faults)
// and windows.cpp (CreateProcess with chosen standard handles) each arrange
// the conditions; harness.cpp holds what both share.

#ifndef OHM_TESTS_PROCESS_HARNESS_HPP
#define OHM_TESTS_PROCESS_HARNESS_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// Text as the C runtime writes it in text mode: on Windows each "\n"
// becomes "\r\n".
std::string in_text_mode(std::string_view text);

// The report of tests/report.txt in text mode; its lines, each with its line
// end; and the report up to where line `index` (from 0) begins.
const std::string& report();
const std::vector<std::string>& report_lines();
std::string report_before_line(std::size_t index);

// A system call on standard output that fails with `error` without being
// made. The seccomp filter knows a write only by its byte count, so each
// line of the report needs a length of its own for `count` to name it.
struct Fault {
    enum class Call : std::uint8_t { write, close };
    Call call;
    // cppcheck does not see these used in the filter.
    std::size_t count; // cppcheck-suppress unusedStructMember
    int error;         // cppcheck-suppress unusedStructMember
};

constexpr Fault failing_close(int error) { return {Fault::Call::close, 0, error}; }
constexpr Fault failing_write(std::size_t count, int error)
{
    return {Fault::Call::write, count, error};
}

enum class Input : std::uint8_t {
    null_device,
    closed,
    text,        // a pipe that holds some text and then ends
    silent_pipe, // a pipe whose writer stays open and silent until the child has exited
    terminal,    // a pseudo-terminal on which nobody types
};

// Where standard output, or standard error, goes.
enum class Output : std::uint8_t {
    pipe,                  // read back as it comes
    regular_file,          // read back once the child has exited
    packets,               // a SOCK_SEQPACKET socket, read back write by write
    full_device,           // every write fails, the disk is full
    closed,                // no such descriptor or handle at all
    invalid_handle,        // Windows's INVALID_HANDLE_VALUE, what a failed GetStdHandle gives
    pipe_without_reader,   // the reader has gone, as when a pager quits early
    full_nonblocking_pipe, // non-blocking, full to the brim, and nobody reads it
};

// By default: no arguments, the test's own environment, standard input on
// the null device, standard output and standard error into pipes, and
// SIGPIPE and SIGXFSZ at their defaults.
struct Conditions {
    std::vector<std::string> arguments = {};
    std::optional<std::vector<std::string>> environment = std::nullopt;
    Input input = Input::null_device;
    Output output = Output::pipe;
    Output error_output = Output::pipe;
    bool ignore_sigpipe = false;
    // For Output::regular_file: the size the file may grow to. A write past
    // it raises SIGXFSZ, which ends the program at its default; ignored, the
    // write fails with EFBIG.
    std::optional<std::uint64_t> file_size_limit = std::nullopt;
    bool ignore_sigxfsz = false;
    std::optional<Fault> fault = std::nullopt;
};

struct Outcome {
    std::string out = {}; // empty where standard output cannot be read back
    std::string err = {}; // likewise standard error
    // Each write apart, where the stream is Output::packets.
    std::vector<std::string> out_packets = {};
    std::vector<std::string> err_packets = {};
    // As a shell would put it: "exit 0", "signal Broken pipe". A child still
    // running after run_deadline_seconds is ended: by SIGALRM on POSIX
    // ("signal Alarm clock"), on Windows as "timed out after 10 s".
    std::string status = {};
};

// Long enough for anything the tests run, localedef and wine included, even
// on a loaded machine, and short enough that a child which waits for input
// fails its test by name well before CTest's own timeout.
constexpr int run_deadline_seconds = 10;

// Why these conditions cannot be arranged on this platform, if they cannot.
std::optional<std::string> unavailable(const Conditions& conditions);

// Runs `command`, a program's full path and maybe its first arguments, with
// the arguments of `conditions` after them.
Outcome run(std::vector<std::string> command, const Conditions& conditions);

// The builds of ohm, each by its full path: the one under test, then, where
// that is a static PIE, its dynamically linked twin. A static C++ runtime
// knows only the C locale, so only a dynamic build shows whether ohm lets
// the user's locale into its report.
std::vector<std::string> ohm_builds();

// The emulator the tests run under, such as qemu-aarch64 with its arguments,
// its first word a full path; empty where they run natively.
std::vector<std::string> emulator();

// Runs one of ohm_builds(), or the one under test, under the emulator if any.
Outcome run_ohm(const std::string& build, const Conditions& conditions);
Outcome run_ohm(const Conditions& conditions);

} // namespace harness

#endif
