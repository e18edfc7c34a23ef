// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Serves Windows, where the fork/exec harness of ohm_test.cpp cannot run.
// Starts ohm.exe with chosen standard handles, as a shell or a service
// manager would, and checks what a user sees: the bytes on standard output
// and standard error and the exit status.
//
// Usage: check_windows <path of ohm.exe>
// Prints one line per case and exits non-zero if any case failed.

#ifdef _WIN32

#include <windows.h>

#include <array>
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

namespace {

// The C runtime writes each "\n" in text mode as "\r\n".
constexpr std::string_view report = "Bei einer Spannung von 220 Volt\r\n"
                                    "und einem Widerstand von 100 Ohm\r\n"
                                    "betraegt die Stromstaerke 2.2 Ampere!\r\n"
                                    "\r\n";

// Wine shows the Unix device that always reports a full disk under this
// name. Windows itself has no such device, so there that case fails,
// saying it cannot open it.
constexpr const char* full_device_path = R"(\\?\unix\dev\full)";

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
[[noreturn]] void fail_windows_call(std::string_view what, const char* subject = nullptr)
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
    Handle reader;
    Handle writer;
};

// A pipe whose writing end a child inherits.
Pipe make_pipe_for_child()
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (CreatePipe(&reader, &writer, &attributes, 0) == FALSE) {
        fail_windows_call("creating a pipe");
    }
    Pipe pipe{Handle(reader), Handle(writer)};
    if (SetHandleInformation(pipe.reader.get(), HANDLE_FLAG_INHERIT, 0) == FALSE) {
        fail_windows_call("keeping a pipe's reading end from children");
    }
    return pipe;
}

Handle open_for_child(const char* path, DWORD access)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE handle = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail_windows_call("opening", path);
    }
    return Handle(handle);
}

std::string read_to_end(HANDLE reader)
{
    std::string bytes;
    std::array<char, read_chunk> chunk{};
    for (;;) {
        DWORD count = 0;
        if (ReadFile(reader, chunk.data(), read_chunk, &count, nullptr) == FALSE) {
            // A pipe whose every writer has closed reports ERROR_BROKEN_PIPE.
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                return bytes;
            }
            fail_windows_call("reading from ohm");
        }
        bytes.append(chunk.data(), count);
    }
}

enum class StdoutTarget {
    pipe,                // read back by this check
    full_device,         // every write fails: the disk is full
    pipe_without_reader, // the reader has gone, as when a pager quits early
    invalid_handle,      // INVALID_HANDLE_VALUE, what a failed GetStdHandle gives
    no_handle,           // none at all, as for a program started detached from a console
};

// What the child gets as standard output, and the end this check reads it
// from where there is one.
struct StdoutEnds {
    Handle for_child;
    Handle reader;
};

StdoutEnds make_stdout(StdoutTarget target)
{
    switch (target) {
    case StdoutTarget::pipe: {
        Pipe pipe = make_pipe_for_child();
        return StdoutEnds{std::move(pipe.writer), std::move(pipe.reader)};
    }
    case StdoutTarget::full_device:
        return StdoutEnds{open_for_child(full_device_path, GENERIC_WRITE), Handle()};
    case StdoutTarget::pipe_without_reader: {
        Pipe pipe = make_pipe_for_child();
        pipe.reader.reset();
        return StdoutEnds{std::move(pipe.writer), Handle()};
    }
    case StdoutTarget::invalid_handle:
        return StdoutEnds{Handle(INVALID_HANDLE_VALUE), Handle()};
    case StdoutTarget::no_handle:
        return StdoutEnds{Handle(), Handle()};
    }
    throw std::logic_error("unknown standard output target");
}

struct Outcome {
    std::string stdout_bytes; // empty where standard output cannot be read back
    std::string stderr_bytes;
    DWORD status = 0;
};

Outcome run_ohm(const std::string& ohm_path, StdoutTarget target)
{
    Handle input = open_for_child("NUL", GENERIC_READ);
    StdoutEnds output = make_stdout(target);
    Pipe error = make_pipe_for_child();

    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.for_child.get();
    startup.hStdError = error.writer.get();

    // The command line must be writable; a quoted path is one argument.
    std::string command_line = "\"" + ohm_path + "\"";
    PROCESS_INFORMATION process{};
    if (CreateProcessA(ohm_path.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       nullptr, &startup, &process) == FALSE) {
        fail_windows_call("starting", ohm_path.c_str());
    }
    Handle process_handle(process.hProcess);
    Handle thread_handle(process.hThread);

    // Only the child may hold the writing ends now, so the reads below end
    // when the child closes them or exits.
    input.reset();
    output.for_child.reset();
    error.writer.reset();

    // Read both at once, so a child filling one pipe never waits on the
    // other.
    std::future<std::string> stderr_bytes =
        std::async(std::launch::async, read_to_end, error.reader.get());
    Outcome outcome;
    if (output.reader.owns_handle()) {
        outcome.stdout_bytes = read_to_end(output.reader.get());
    }
    outcome.stderr_bytes = stderr_bytes.get();

    if (WaitForSingleObject(process_handle.get(), INFINITE) != WAIT_OBJECT_0) {
        fail_windows_call("waiting for ohm");
    }
    if (GetExitCodeProcess(process_handle.get(), &outcome.status) == FALSE) {
        fail_windows_call("reading ohm's exit status");
    }
    return outcome;
}

struct Case {
    std::string_view name;
    StdoutTarget target;
    std::string_view expected_stdout;
    std::string_view expected_stderr;
    DWORD expected_status;
};

constexpr std::array cases{
    Case{"stdout into a pipe", StdoutTarget::pipe, report, "", 0},
    Case{"stdout on a full device", StdoutTarget::full_device, "",
         "ohm: write error: No space left on device\r\n", 1},
    // Windows reports ERROR_NO_DATA, for which the C runtime has no errno
    // of its own and falls back to EINVAL.
    Case{"stdout a pipe without reader", StdoutTarget::pipe_without_reader, "",
         "ohm: write error: Invalid argument\r\n", 1},
    Case{"stdout an invalid handle", StdoutTarget::invalid_handle, "",
         "ohm: write error: Bad file descriptor\r\n", 1},
    Case{"stdout no handle", StdoutTarget::no_handle, "",
         "ohm: write error: Bad file descriptor\r\n", 1},
};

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
    if (actual.stdout_bytes != expected.expected_stdout) {
        add("stdout " + quoted(actual.stdout_bytes) + ", expected " +
            quoted(expected.expected_stdout));
    }
    if (actual.stderr_bytes != expected.expected_stderr) {
        add("stderr " + quoted(actual.stderr_bytes) + ", expected " +
            quoted(expected.expected_stderr));
    }
    if (actual.status != expected.expected_status) {
        add("status " + std::to_string(actual.status) + ", expected " +
            std::to_string(expected.expected_status));
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const std::span arguments(argv, static_cast<std::size_t>(argc));
    if (arguments.size() != 2) {
        static_cast<void>(std::fprintf(stderr, "usage: check_windows <path of ohm.exe>\n"));
        return EXIT_FAILURE;
    }
    const std::string ohm_path = arguments[1];

    int failed = 0;
    for (const Case& test_case : cases) {
        std::string problem;
        try {
            problem = differences(test_case, run_ohm(ohm_path, test_case.target));
        } catch (const std::exception& error) {
            problem = error.what();
        }
        if (problem.empty()) {
            std::printf("ok   %.*s\n", static_cast<int>(test_case.name.size()),
                        test_case.name.data());
        } else {
            ++failed;
            std::printf("FAIL %.*s: %s\n", static_cast<int>(test_case.name.size()),
                        test_case.name.data(), problem.c_str());
        }
    }
    return failed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

#else
#error "check_windows.cpp serves Windows; POSIX builds test ohm with ohm_test.cpp"
#endif
