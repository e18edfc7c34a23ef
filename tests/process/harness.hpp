// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Runs a program as a separate process under chosen conditions and tells
// what a user would see: the bytes on standard output and standard error
// and the exit status. A seccomp filter can also make one system call on
// standard output fail, as a failing disk or network file system would.
// The harness serves Linux; ohm_windows_test.cpp is its Windows twin and
// uses the same names.

#ifndef OHM_TESTS_PROCESS_HARNESS_HPP
#define OHM_TESTS_PROCESS_HARNESS_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace harness {

// The report as tests/report.txt holds it, and its lines, each with its
// line end.
const std::string& report();
const std::vector<std::string>& report_lines();
// The report up to where line `index` (from 0) begins.
std::string report_before_line(std::size_t index);

// A system call on standard output that fails with `error` without being
// made, as a seccomp filter arranges it. For a write the filter knows the
// call only by its byte count, so each line of the report needs a length of
// its own for the count to say which line's write fails.
struct Fault {
    enum class Call : std::uint8_t { write, close };
    Call call;
    // For Call::write, the bytes of the write that fails; for both, the
    // errno it fails with. cppcheck does not see them used in the filter.
    std::size_t count; // cppcheck-suppress unusedStructMember
    int error;         // cppcheck-suppress unusedStructMember
};

constexpr Fault failing_close(int error) { return {Fault::Call::close, 0, error}; }
constexpr Fault failing_write(std::size_t count, int error)
{
    return {Fault::Call::write, count, error};
}

enum class Input {
    null_device,
    closed,
    text,        // a pipe that holds some text and then ends
    silent_pipe, // a pipe whose writer stays open and silent until the child has exited
    terminal,    // a pseudo-terminal on which nobody types
};

// Where standard output, or standard error, goes.
enum class Output {
    pipe,                  // read back as it comes
    regular_file,          // read back once the child has exited
    packets,               // a SOCK_SEQPACKET socket, read back write by write
    full_device,           // /dev/full: every write fails, the disk is full
    closed,                // no such descriptor at all
    pipe_without_reader,   // the reader has gone, as when a pager quits early
    full_nonblocking_pipe, // non-blocking, full to the brim, and nobody reads it
};

// By default: no arguments, the test's own environment, standard input on
// /dev/null, standard output and standard error into pipes, and SIGPIPE and
// SIGXFSZ at their defaults.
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
    std::optional<rlim_t> file_size_limit = std::nullopt;
    bool ignore_sigxfsz = false;
    std::optional<Fault> fault = std::nullopt;
};

struct Outcome {
    std::string out; // empty where standard output cannot be read back
    std::string err; // likewise standard error
    // Standard output and standard error write by write, where they are
    // Output::packets.
    std::vector<std::string> out_packets;
    std::vector<std::string> err_packets;
    // As a shell would put it: "exit 0", "signal Broken pipe", or "timed
    // out after 10 s" for a child that had to be killed.
    std::string status;
};

// Why these conditions cannot be arranged here, if they cannot.
std::optional<std::string> unavailable(const Conditions& conditions);

// Runs `command`, a program's full path and maybe its first arguments, with
// the arguments of `conditions` after them.
Outcome run(std::vector<std::string> command, const Conditions& conditions);

// The builds of ohm, each by its full path: first the one under test, then,
// where that is a static PIE, a dynamically linked one from the same source.
// A static C++ runtime knows no locale but the C locale whatever the
// environment names, so only a dynamic build shows whether ohm lets the
// user's locale into its report.
std::vector<std::string> ohm_builds();

// Runs one of ohm_builds(), under the emulator if the tests run under one.
Outcome run_ohm(const std::string& build, const Conditions& conditions);

// Runs the ohm under test.
Outcome run_ohm(const Conditions& conditions);

// A folder under the test's temporary directory, removed with its contents.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    TemporaryDirectory(TemporaryDirectory&&) = delete;
    TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;
    ~TemporaryDirectory();

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace harness

#endif
