// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Serves Windows, where the fork/exec harness of harness.cpp cannot run,
// and uses that harness's names for the same things. Starts ohm.exe with
// chosen standard handles, as a shell or a service manager would, and
// checks what a user sees: the bytes on standard output and standard error
// and the exit status. The expected report is the fixture's, with the line
// ends the C runtime writes in text mode.
//
// Usage: ohm_windows_test <path of ohm.exe> <path of report.txt>
// Prints one line per case and exits non-zero if any case failed.

#ifdef _WIN32

#include "report_file.hpp"
#include <windows.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Wine shows the Unix device that always reports a full disk under this
// name. Windows itself has no such device, so there that case fails,
// saying it cannot open it.
constexpr const char* full_device_path = R"(\\?\unix\dev\full)";

// Long enough for wine to start ohm.exe even on a loaded machine, and short
// enough that a child which waits for input fails its case by name well
// before CTest's own timeout.
constexpr std::chrono::seconds run_deadline{10};

constexpr DWORD read_chunk = 4096;
constexpr std::size_t longest_windows_message = 512;

std::string describe_windows_error(DWORD code)
{
    std::array<char, longest_windows_message> text{};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       text.data(), static_cast<DWORD>(text.size()), nullptr);
    std::string description(text.data(), length);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r')) {
        description.pop_back();
    }
    return "Windows error " + std::to_string(code) +
           (description.empty() ? "" : " (" + description + ")");
}

// Reports the failed call that set the thread's last error; what names the
// call and subject, if given, the file it was about.
[[noreturn]] void fail_system_call(std::string_view what, const char* subject = nullptr)
{
    const DWORD code = GetLastError();
    std::string message(what);
    if (subject != nullptr) {
        message.append(" ").append(subject);
    }
    throw std::runtime_error(message + ": " + describe_windows_error(code));
}

// Owns a kernel handle and closes it when it goes out of scope. It may also
// hold INVALID_HANDLE_VALUE, which it never closes: that is a value to hand
// to a child, not a handle of this process.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() { reset(); }

    [[nodiscard]] HANDLE get() const { return handle_; }
    [[nodiscard]] bool owns_handle() const
    {
        return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE;
    }
    void reset()
    {
        if (owns_handle()) {
            CloseHandle(handle_);
        }
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// For the handles a child inherits. Every other handle stays with this
// check, so no child holds the reading end of its own pipe, and reading
// ends when the child has closed its end or exited.
SECURITY_ATTRIBUTES inheritable()
{
    return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

struct Pipe {
    Handle read_end;
    Handle write_end;
};

enum class ChildEnd { read_end, write_end };

// A pipe whose end `child_end` a child inherits; the other end stays with
// this check alone.
Pipe make_pipe(ChildEnd child_end)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &attributes, 0) == FALSE) {
        fail_system_call("creating a pipe");
    }
    Pipe pipe{Handle(read_end), Handle(write_end)};
    const HANDLE kept =
        child_end == ChildEnd::read_end ? pipe.write_end.get() : pipe.read_end.get();
    if (SetHandleInformation(kept, HANDLE_FLAG_INHERIT, 0) == FALSE) {
        fail_system_call("keeping a pipe's end from children");
    }
    return pipe;
}

Handle open_for_child(const char* path, DWORD access)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail_system_call("opening", path);
    }
    return Handle(handle);
}

std::string read_all(HANDLE read_end)
{
    std::string bytes;
    std::array<char, read_chunk> chunk{};
    for (;;) {
        DWORD count = 0;
        if (ReadFile(read_end, chunk.data(), read_chunk, &count, nullptr) == FALSE) {
            // A pipe whose every writer has closed reports ERROR_BROKEN_PIPE.
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                return bytes;
            }
            fail_system_call("reading from ohm");
        }
        bytes.append(chunk.data(), count);
    }
}

// The C runtime writes each "\n" in text mode as "\r\n".
std::string with_crlf(std::string_view text)
{
    std::string converted;
    for (const char byte : text) {
        if (byte == '\n') {
            converted += '\r';
        }
        converted += byte;
    }
    return converted;
}

enum class Input {
    null_device,
    silent_pipe, // a pipe whose writer stays open and silent until the child has exited
};

enum class Output {
    pipe,                // read back as it comes
    full_device,         // every write fails: the disk is full
    pipe_without_reader, // the reader has gone, as when a pager quits early
    invalid_handle,      // INVALID_HANDLE_VALUE, what a failed GetStdHandle gives
    closed,              // no handle at all, as for a program started detached from a console
};

// By default: standard input on NUL and standard output into a pipe.
struct Conditions {
    Input input = Input::null_device;
    Output output = Output::pipe;
};

struct Outcome {
    std::string out; // empty where standard output cannot be read back
    std::string err;
    // As harness.cpp puts it: "exit 0", or "timed out after 10 s" for a
    // child that had to be ended.
    std::string status;
};

// The child's standard input, and what this check must hold open until
// the child has exited.
struct InputEnds {
    Handle child;
    Handle kept;
};

InputEnds make_stdin(Input input)
{
    switch (input) {
    case Input::null_device:
        return {open_for_child("NUL", GENERIC_READ), Handle()};
    case Input::silent_pipe: {
        Pipe pipe = make_pipe(ChildEnd::read_end);
        return {std::move(pipe.read_end), std::move(pipe.write_end)};
    }
    }
    throw std::logic_error("unknown standard input");
}

// The child's standard output, and the end this check reads it back from
// where there is one.
struct OutputEnds {
    Handle child;
    Handle reader;
};

OutputEnds make_output(Output output)
{
    switch (output) {
    case Output::pipe: {
        Pipe pipe = make_pipe(ChildEnd::write_end);
        return {std::move(pipe.write_end), std::move(pipe.read_end)};
    }
    case Output::full_device:
        return {open_for_child(full_device_path, GENERIC_WRITE), Handle()};
    case Output::pipe_without_reader: {
        Pipe pipe = make_pipe(ChildEnd::write_end);
        pipe.read_end.reset();
        return {std::move(pipe.write_end), Handle()};
    }
    case Output::invalid_handle:
        return {Handle(INVALID_HANDLE_VALUE), Handle()};
    case Output::closed:
        return {Handle(), Handle()};
    }
    throw std::logic_error("unknown standard output");
}

std::string timed_out() { return "timed out after " + std::to_string(run_deadline.count()) + " s"; }

// How the child ended, or that it had to be ended at the deadline.
std::string wait_for(HANDLE process)
{
    const auto deadline = static_cast<DWORD>(std::chrono::milliseconds(run_deadline).count());
    const DWORD waited = WaitForSingleObject(process, deadline);
    if (waited == WAIT_TIMEOUT) {
        if (TerminateProcess(process, EXIT_FAILURE) == FALSE ||
            WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
            fail_system_call("ending ohm at the deadline");
        }
        return timed_out();
    }
    if (waited != WAIT_OBJECT_0) {
        fail_system_call("waiting for ohm");
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process, &code) == FALSE) {
        fail_system_call("reading ohm's exit status");
    }
    return "exit " + std::to_string(code);
}

Outcome run_ohm(const std::string& ohm_path, const Conditions& conditions)
{
    InputEnds input = make_stdin(conditions.input);
    OutputEnds output = make_output(conditions.output);
    Pipe error = make_pipe(ChildEnd::write_end);

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.child.get();
    startup.hStdOutput = output.child.get();
    startup.hStdError = error.write_end.get();

    // The command line must be writable; a quoted path is one argument.
    std::string command_line = "\"" + ohm_path + "\"";
    PROCESS_INFORMATION process{};
    if (CreateProcessA(ohm_path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process) == FALSE) {
        fail_system_call("starting", ohm_path.c_str());
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);

    // Only the child may hold the ends it was given now, so the reads below
    // end when the child closes them or exits.
    input.child.reset();
    output.child.reset();
    error.write_end.reset();

    // Both streams are read at once, each by a thread of its own, so that a
    // child which fills one pipe never waits on a check that reads the
    // other; meanwhile this thread waits for the child, up to the deadline.
    std::future<std::string> err = std::async(std::launch::async, read_all, error.read_end.get());
    std::future<std::string> out;
    if (output.reader.owns_handle()) {
        out = std::async(std::launch::async, read_all, output.reader.get());
    }
    Outcome outcome;
    outcome.status = wait_for(process_handle.get());
    outcome.err = err.get();
    if (out.valid()) {
        outcome.out = out.get();
    }
    return outcome;
}

struct Case {
    std::string name;
    Conditions conditions;
    std::string out;
    std::string err;
    std::string status;
};

std::vector<Case> cases(const std::string& report)
{
    return {
        {"stdout into a pipe", {}, report, "", "exit 0"},
        // ohm never waits for input, or this case would time out.
        {"stdin a silent pipe", {.input = Input::silent_pipe}, report, "", "exit 0"},
        {"stdout on a full device",
         {.output = Output::full_device},
         "",
         "ohm: write error: No space left on device\r\n",
         "exit 1"},
        // Windows reports ERROR_NO_DATA, for which the C runtime has no errno
        // of its own and falls back to EINVAL.
        {"stdout a pipe without reader",
         {.output = Output::pipe_without_reader},
         "",
         "ohm: write error: Invalid argument\r\n",
         "exit 1"},
        {"stdout an invalid handle",
         {.output = Output::invalid_handle},
         "",
         "ohm: write error: Bad file descriptor\r\n",
         "exit 1"},
        {"stdout closed",
         {.output = Output::closed},
         "",
         "ohm: write error: Bad file descriptor\r\n",
         "exit 1"},
    };
}

// Shows bytes as a C string literal, so line ends and stray bytes are seen.
std::string quoted(std::string_view bytes)
{
    std::string shown = "\"";
    for (const char byte : bytes) {
        switch (byte) {
        case '\r':
            shown += "\\r";
            break;
        case '\n':
            shown += "\\n";
            break;
        case '"':
            shown += "\\\"";
            break;
        case '\\':
            shown += "\\\\";
            break;
        default:
            if (byte >= ' ' && byte <= '~') {
                shown += byte;
            } else {
                std::array<char, sizeof R"(\xff)"> escaped{};
                static_cast<void>(
                    std::snprintf(escaped.data(), escaped.size(), "\\x%02x",
                                  static_cast<unsigned>(static_cast<unsigned char>(byte))));
                shown += escaped.data();
            }
        }
    }
    return shown + "\"";
}

// Every way the outcome differs from the expectation, or nothing.
std::string differences(const Case& expected, const Outcome& actual)
{
    std::string found;
    const auto add = [&found](const std::string& difference) {
        found += (found.empty() ? "" : "; ") + difference;
    };
    if (actual.out != expected.out) {
        add("stdout " + quoted(actual.out) + ", expected " + quoted(expected.out));
    }
    if (actual.err != expected.err) {
        add("stderr " + quoted(actual.err) + ", expected " + quoted(expected.err));
    }
    if (actual.status != expected.status) {
        add("status \"" + actual.status + "\", expected \"" + expected.status + "\"");
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 3) {
        static_cast<void>(std::fprintf(
            stderr, "usage: ohm_windows_test <path of ohm.exe> <path of report.txt>\n"));
        return EXIT_FAILURE;
    }
    const std::string ohm_path = arguments[1];

    int failed = 0;
    try {
        for (const Case& test_case : cases(with_crlf(report_file::read(arguments[2])))) {
            std::string problem;
            try {
                problem = differences(test_case, run_ohm(ohm_path, test_case.conditions));
            } catch (const std::exception& error) {
                problem = error.what();
            }
            if (problem.empty()) {
                std::printf("ok   %s\n", test_case.name.c_str());
            } else {
                ++failed;
                std::printf("FAIL %s: %s\n", test_case.name.c_str(), problem.c_str());
            }
        }
    } catch (const std::exception& error) {
        static_cast<void>(std::fprintf(stderr, "ohm_windows_test: %s\n", error.what()));
        return EXIT_FAILURE;
    }
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

#else
#error "ohm_windows_test.cpp serves Windows; Linux builds test ohm with ohm_test.cpp"
#endif
