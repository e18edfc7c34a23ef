// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// The Windows side of the process harness: starts the program with chosen
// standard handles, as a shell or a service manager would, and collects
// what it wrote and how it ended. Under wine, which a cross build runs the
// tests with, the Unix root is drive Z:, so Unix paths name the same files.

#include "harness.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdio>
#include <future>
#include <span>
#include <stdexcept>
#include <utility>

namespace harness {
namespace {

constexpr DWORD read_chunk = 4096;
// CreateProcess takes no longer command line.
constexpr std::size_t longest_command_line = 32767;

// Wine shows the Unix device that always reports a full disk under this
// name; Windows itself has no such device.
constexpr const char* full_device_path = R"(\\?\unix\dev\full)";

// GoogleTest writes its listing in text mode, with "\r\n", and CMake's test
// discovery would take each "\r" for part of a name.
const int binary_stdout = _setmode(_fileno(stdout), _O_BINARY);

[[noreturn]] void fail_system_call(const std::string& what)
{
    throw std::runtime_error(what + ": Windows error " + std::to_string(GetLastError()));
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

// For the handles a child inherits. Every other handle stays with the test,
// so no child holds the reading end of its own pipe, and reading ends when
// the child has closed its end or exited.
SECURITY_ATTRIBUTES inheritable() { return {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

struct Pipe {
    Handle read_end;
    Handle write_end;
};

enum class ChildEnd : std::uint8_t { read_end, write_end };

// A pipe whose end `child_end` a child inherits; the other end stays with
// the test alone. Its buffer holds the text of Input::text.
Pipe make_pipe(ChildEnd child_end)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, &attributes, 2 * read_chunk) == FALSE) {
        fail_system_call("CreatePipe");
    }
    Pipe pipe{Handle(read_end), Handle(write_end)};
    const HANDLE kept =
        child_end == ChildEnd::read_end ? pipe.write_end.get() : pipe.read_end.get();
    if (SetHandleInformation(kept, HANDLE_FLAG_INHERIT, 0) == FALSE) {
        fail_system_call("SetHandleInformation");
    }
    return pipe;
}

Handle open_file(const char* path, DWORD access, DWORD creation, DWORD flags, bool for_child)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    const HANDLE handle =
        CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    for_child ? &attributes : nullptr, creation, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail_system_call(std::string("opening ") + path);
    }
    return Handle(handle);
}

// Reads until the end of a file, or until every writer of a pipe has gone.
std::string read_all(HANDLE read_end)
{
    std::string bytes;
    std::array<char, read_chunk> chunk{};
    for (;;) {
        DWORD count = 0;
        if (ReadFile(read_end, chunk.data(), read_chunk, &count, nullptr) == FALSE) {
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                return bytes;
            }
            fail_system_call("ReadFile");
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(chunk.data(), count);
    }
}

// The child's standard input, or none for closed, and what the test must
// hold open until the child has exited.
struct InputEnds {
    Handle child;
    Handle kept;
};

InputEnds make_stdin(Input input)
{
    switch (input) {
    case Input::null_device:
        return {open_file("NUL", GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, true), {}};
    case Input::text: {
        const std::string text(4000, 'x');
        Pipe pipe = make_pipe(ChildEnd::read_end);
        DWORD written = 0;
        if (WriteFile(pipe.write_end.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                      nullptr) == FALSE ||
            written != text.size()) {
            fail_system_call("WriteFile");
        }
        return {std::move(pipe.read_end), {}};
    }
    case Input::silent_pipe: {
        Pipe pipe = make_pipe(ChildEnd::read_end);
        return {std::move(pipe.read_end), std::move(pipe.write_end)};
    }
    case Input::closed:
    case Input::terminal:
        break;
    }
    return {};
}

// The child's standard output or standard error, and the end the test reads
// it back from, where there is one.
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
    case Output::regular_file: {
        std::array<char, MAX_PATH + 1> folder{};
        std::array<char, MAX_PATH + 1> path{};
        if (GetTempPathA(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
            GetTempFileNameA(folder.data(), "ohm", 0, path.data()) == 0) {
            fail_system_call("GetTempFileName");
        }
        // Gone once the last handle to it, the child's or the test's, is.
        Handle file =
            open_file(path.data(), GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, true);
        return {std::move(file),
                open_file(path.data(), GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false)};
    }
    case Output::full_device:
        return {
            open_file(full_device_path, GENERIC_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, true),
            {}};
    case Output::pipe_without_reader:
        return {std::move(make_pipe(ChildEnd::write_end).write_end), {}};
    case Output::invalid_handle:
        return {Handle(INVALID_HANDLE_VALUE), {}};
    case Output::closed:
    case Output::packets:
    case Output::full_nonblocking_pipe:
        break;
    }
    return {};
}

// One argument as the C runtime splits a command line: in double quotes,
// with the backslashes before a quote doubled.
std::string quoted(const std::string& argument)
{
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char byte : argument) {
        if (byte == '\\') {
            ++backslashes;
            continue;
        }
        text.append(byte == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += byte;
    }
    text.append(2 * backslashes, '\\');
    return text + '"';
}

// How the child ended, or that it had to be ended at the deadline.
std::string wait_for(HANDLE process)
{
    constexpr DWORD milliseconds_a_second = 1000;
    const DWORD waited = WaitForSingleObject(process, run_deadline_seconds * milliseconds_a_second);
    if (waited == WAIT_TIMEOUT) {
        if (TerminateProcess(process, 1) == FALSE ||
            WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
            fail_system_call("TerminateProcess");
        }
        return "timed out after " + std::to_string(run_deadline_seconds) + " s";
    }
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || GetExitCodeProcess(process, &code) == FALSE) {
        fail_system_call("waiting for the child");
    }
    return "exit " + std::to_string(code);
}

// The program's path and its arguments, each quoted.
std::string command_line(const std::vector<std::string>& command,
                         const std::vector<std::string>& arguments)
{
    std::string line = quoted(command.front());
    for (const auto& words : {std::span(command).subspan(1), std::span(arguments)}) {
        for (const std::string& word : words) {
            line += ' ' + quoted(word);
        }
    }
    return line;
}

bool is_streamed(Output output) { return output == Output::pipe || output == Output::packets; }

} // namespace

std::optional<std::string> unavailable(const Conditions& conditions)
{
    if (conditions.fault) {
        return "the Windows side injects no faults: Windows has no seccomp filter to make one "
               "system call fail";
    }
    if (conditions.file_size_limit || conditions.ignore_sigxfsz) {
        return "Windows has no file-size limit (RLIMIT_FSIZE) and no SIGXFSZ";
    }
    if (conditions.input == Input::terminal) {
        return "the Windows side gives a child no console to read";
    }
    for (const Output output : {conditions.output, conditions.error_output}) {
        if (output == Output::packets) {
            return "the Windows side has no socket that keeps each write apart (SOCK_SEQPACKET)";
        }
        if (output == Output::full_nonblocking_pipe) {
            return "Windows pipes have no O_NONBLOCK to refuse a write for want of room";
        }
    }
    if (conditions.output == Output::pipe_without_reader && !conditions.ignore_sigpipe) {
        return "Windows has no SIGPIPE: a write to a pipe without reader fails, as "
               "PipeWithoutReaderAndSigpipeIgnored shows";
    }
    if (conditions.output == Output::full_device &&
        Handle(CreateFileA(full_device_path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr))
                .get() == INVALID_HANDLE_VALUE) {
        return std::string("no device reports a full disk: Windows has none, and only wine "
                           "shows the Unix one as ") +
               full_device_path;
    }
    if (command_line({OHM_PATH}, conditions.arguments).size() > longest_command_line) {
        return "a Windows command line holds at most " + std::to_string(longest_command_line) +
               " characters";
    }
    return std::nullopt;
}

Outcome run(std::vector<std::string> command, const Conditions& conditions)
{
    std::string line = command_line(command, conditions.arguments);
    // A block of NUL-terminated strings, ending in an empty one.
    std::string environment;
    for (const std::string& variable :
         conditions.environment.value_or(std::vector<std::string>{})) {
        environment += variable + '\0';
    }
    environment.append(2, '\0');

    InputEnds input = make_stdin(conditions.input);
    OutputEnds out = make_output(conditions.output);
    OutputEnds err = make_output(conditions.error_output);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.child.get();
    startup.hStdOutput = out.child.get();
    startup.hStdError = err.child.get();
    PROCESS_INFORMATION process{};
    if (CreateProcessA(command.front().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                       conditions.environment ? environment.data() : nullptr, nullptr, &startup,
                       &process) == FALSE) {
        fail_system_call("starting " + command.front());
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    // Only the child holds its ends now, so the reads end when it does.
    input.child.reset();
    out.child.reset();
    err.child.reset();

    // Each stream read by a thread of its own, so that a child which fills
    // one pipe never waits on a test that reads the other.
    std::future<std::string> out_text;
    std::future<std::string> err_text;
    if (is_streamed(conditions.output)) {
        out_text = std::async(std::launch::async, read_all, out.reader.get());
    }
    if (is_streamed(conditions.error_output)) {
        err_text = std::async(std::launch::async, read_all, err.reader.get());
    }
    Outcome outcome;
    outcome.status = wait_for(process_handle.get());
    if (out_text.valid()) {
        outcome.out = out_text.get();
    } else if (out.reader.owns_handle()) {
        outcome.out = read_all(out.reader.get());
    }
    if (err_text.valid()) {
        outcome.err = err_text.get();
    } else if (err.reader.owns_handle()) {
        outcome.err = read_all(err.reader.get());
    }
    return outcome;
}

} // namespace harness
