// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// The Windows side of the process harness: starts the program with chosen
// standard handles, as a shell or a service manager would. Under wine, which
// a cross build runs the tests with, the Unix root is drive Z:, so Unix
// paths name the same files.

#include "harness.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cstdio>
#include <future>
#include <memory>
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

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": Windows error " + std::to_string(GetLastError()));
}

// Never closes INVALID_HANDLE_VALUE: that is a value to hand to a child, not
// a handle of this process.
struct Closer {
    void operator()(HANDLE handle) const
    {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
using Handle = std::unique_ptr<void, Closer>;

// The handle the child gets, or none; the one the test reads back, if any;
// and what the test holds open until the child has gone. Every handle is
// made for the test alone, and run() lets the child inherit its three, so
// no child holds the reading end of its own pipe.
struct Ends {
    Handle child = {};
    Handle reader = {};
    Handle kept = {};
};

// A pipe from the test to the child, or from the child back to the test. Its
// buffer holds the text of Input::text.
Ends make_pipe(bool to_child)
{
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (CreatePipe(&read_end, &write_end, nullptr, 2 * read_chunk) == FALSE) {
        fail("CreatePipe");
    }
    if (to_child) {
        return {.child = Handle(read_end), .kept = Handle(write_end)};
    }
    return {.child = Handle(write_end), .reader = Handle(read_end)};
}

Handle open_file(const char* path, DWORD access, DWORD creation = OPEN_EXISTING,
                 DWORD flags = FILE_ATTRIBUTE_NORMAL)
{
    const HANDLE handle =
        CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    creation, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail(std::string("opening ") + path);
    }
    return Handle(handle);
}

// Reads to the end of a file, or until every writer of a pipe has gone;
// nothing from no handle.
std::string read_all(HANDLE handle)
{
    std::string bytes;
    std::array<char, read_chunk> chunk{};
    DWORD count = 0;
    while (handle != nullptr) {
        if (ReadFile(handle, chunk.data(), read_chunk, &count, nullptr) == FALSE) {
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            fail("ReadFile");
        }
        if (count == 0) {
            break;
        }
        bytes.append(chunk.data(), count);
    }
    return bytes;
}

Ends make_input(Input input)
{
    switch (input) {
    case Input::null_device:
        return {.child = open_file("NUL", GENERIC_READ)};
    case Input::text: {
        const std::string text(4000, 'x');
        Ends ends = make_pipe(true);
        DWORD written = 0;
        if (WriteFile(ends.kept.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                      nullptr) == FALSE ||
            written != text.size()) {
            fail("WriteFile");
        }
        ends.kept.reset();
        return ends;
    }
    case Input::silent_pipe:
        return make_pipe(true);
    case Input::closed:
    case Input::terminal:
        break;
    }
    return {};
}

Ends make_output(Output output)
{
    switch (output) {
    case Output::pipe:
        return make_pipe(false);
    case Output::regular_file: {
        std::array<char, MAX_PATH + 1> folder{};
        std::array<char, MAX_PATH + 1> path{};
        if (GetTempPathA(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
            GetTempFileNameA(folder.data(), "ohm", 0, path.data()) == 0) {
            fail("GetTempFileName");
        }
        // Gone once the last handle to it, the child's or the test's, is.
        return {.child =
                    open_file(path.data(), GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE),
                .reader = open_file(path.data(), GENERIC_READ)};
    }
    case Output::full_device:
        return {.child = open_file(full_device_path, GENERIC_WRITE)};
    case Output::pipe_without_reader:
        return {.child = std::move(make_pipe(false).child)};
    case Output::invalid_handle:
        return {.child = Handle(INVALID_HANDLE_VALUE)};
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

// How the child ended, or that it had to be ended at the deadline.
std::string wait_for(HANDLE process)
{
    constexpr DWORD milliseconds_a_second = 1000;
    const DWORD waited = WaitForSingleObject(process, run_deadline_seconds * milliseconds_a_second);
    if (waited == WAIT_TIMEOUT) {
        if (TerminateProcess(process, 1) == FALSE ||
            WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) {
            fail("TerminateProcess");
        }
        return "timed out after " + std::to_string(run_deadline_seconds) + " s";
    }
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || GetExitCodeProcess(process, &code) == FALSE) {
        fail("waiting for the child");
    }
    return "exit " + std::to_string(code);
}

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
    if (conditions.output == Output::full_device) {
        try {
            static_cast<void>(open_file(full_device_path, GENERIC_WRITE));
        } catch (const std::runtime_error&) {
            return std::string("no device reports a full disk: Windows has none, and only wine "
                               "shows the Unix one as ") +
                   full_device_path;
        }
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

    Ends input = make_input(conditions.input);
    Ends out = make_output(conditions.output);
    Ends err = make_output(conditions.error_output);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.child.get();
    startup.hStdOutput = out.child.get();
    startup.hStdError = err.child.get();
    for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == FALSE) {
            fail("SetHandleInformation");
        }
    }
    PROCESS_INFORMATION process{};
    if (CreateProcessA(command.front().c_str(), line.data(), nullptr, nullptr, TRUE, 0,
                       conditions.environment ? environment.data() : nullptr, nullptr, &startup,
                       &process) == FALSE) {
        fail("starting " + command.front());
    }
    const Handle process_handle(process.hProcess);
    const Handle thread_handle(process.hThread);
    // Only the child holds its ends now, so the reads end when it does.
    input.child.reset();
    out.child.reset();
    err.child.reset();

    // A pipe is read as it comes, each by a thread of its own, so that a
    // child which fills one never waits on a test that reads the other; a
    // file once the child has gone.
    const auto reading = [](Output output, const Ends& ends) {
        return std::async(output == Output::pipe ? std::launch::async : std::launch::deferred,
                          read_all, ends.reader.get());
    };
    std::future<std::string> out_text = reading(conditions.output, out);
    std::future<std::string> err_text = reading(conditions.error_output, err);
    Outcome outcome{.status = wait_for(process_handle.get())};
    outcome.out = out_text.get();
    outcome.err = err_text.get();
    return outcome;
}

} // namespace harness
