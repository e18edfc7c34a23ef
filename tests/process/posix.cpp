// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// The POSIX side of the process harness: forks, arranges the child's
// standard descriptors, maybe a resource limit and a seccomp filter,
// executes the program and collects what it wrote and how it ended.

#include "harness.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds run_deadline{run_deadline_seconds};

// Exit statuses of a child that never became the program, as shells use them.
constexpr int child_setup_failed = 126;
constexpr int child_exec_failed = 127;

constexpr std::size_t read_chunk = 4096;

[[noreturn]] void fail_system_call(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Owns a file descriptor, the handle POSIX gives an open file, and closes
// it when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(int fd) : fd_(fd)
    {
        if (fd_ < 0) {
            fail_system_call("getting a file descriptor");
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Handle() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    void reset()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Handle read_end;
    Handle write_end;
};

Pipe make_pipe()
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        fail_system_call("pipe2");
    }
    return {Handle(fds[0]), Handle(fds[1])};
}

// One read of `fd`, appended to `chunks`; false at end of file. On a
// SOCK_SEQPACKET socket each read returns exactly one write of the peer.
bool read_chunk_into(int fd, std::vector<std::string>& chunks)
{
    std::array<char, read_chunk> buffer{};
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail_system_call("read");
        }
        if (count == 0) {
            return false;
        }
        chunks.emplace_back(buffer.data(), static_cast<std::size_t>(count));
        return true;
    }
}

std::string joined(const std::vector<std::string>& chunks)
{
    std::string text;
    for (const auto& chunk : chunks) {
        text += chunk;
    }
    return text;
}

std::string read_all(int fd)
{
    std::vector<std::string> chunks;
    while (read_chunk_into(fd, chunks)) {
    }
    return joined(chunks);
}

// What the child's standard output and standard error yield, read as it
// comes until both end.
struct Streams {
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// Reads the child's standard output and standard error at once, so that a
// child which fills the pipe of one never waits on a test that waits on the
// other: localedef, for one, may say much on either. poll(2) rather than a
// second thread, because the test forks its children, and a child forked
// while another thread runs inherits whatever locks that thread held. A
// negative descriptor stands for a stream not read. False if the streams
// have not both ended by the deadline.
bool read_streams(int out_fd, int err_fd, Streams& streams, Clock::time_point deadline)
{
    std::array<pollfd, 2> polled{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
    const std::array<std::vector<std::string>*, 2> into{&streams.out, &streams.err};
    // poll(2) passes over an entry with a negative descriptor, so an ended
    // stream's entry gets one.
    while (std::ranges::any_of(polled, [](const pollfd& entry) { return entry.fd >= 0; })) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        if (::poll(polled.data(), polled.size(), static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail_system_call("poll");
        }
        for (std::size_t stream = 0; stream < polled.size(); ++stream) {
            pollfd& entry = polled.at(stream);
            if (entry.fd >= 0 && entry.revents != 0 &&
                !read_chunk_into(entry.fd, *into.at(stream))) {
                entry.fd = -1;
            }
        }
    }
    return true;
}

std::string describe_status(int status)
{
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::string(::strsignal(WTERMSIG(status)));
    }
    return "unknown status " + std::to_string(status);
}

std::string timed_out() { return "timed out after " + std::to_string(run_deadline.count()) + " s"; }

// The child's exit status, once it has exited, or nothing if it has not
// by the deadline.
std::optional<int> wait_until(pid_t pid, Clock::time_point deadline)
{
    constexpr std::chrono::milliseconds pause{1};
    for (;;) {
        int status = 0;
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            return status;
        }
        if (waited < 0 && errno != EINTR) {
            fail_system_call("waitpid");
        }
        if (Clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(pause);
    }
}

void kill_and_reap(pid_t pid)
{
    if (::kill(pid, SIGKILL) != 0) {
        fail_system_call("kill");
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fail_system_call("waitpid");
        }
    }
}

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::ranges::transform(strings, std::back_inserter(pointers),
                           [](std::string& string) { return string.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// A pseudo-terminal: the test keeps the master, the child gets the slave.
struct Terminal {
    Handle master;
    Handle slave;
};

Terminal open_terminal()
{
    Handle master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (::grantpt(master.get()) != 0) {
        fail_system_call("grantpt");
    }
    if (::unlockpt(master.get()) != 0) {
        fail_system_call("unlockpt");
    }
    std::array<char, PATH_MAX> name{};
    const int error = ::ptsname_r(master.get(), name.data(), name.size());
    if (error != 0) {
        errno = error;
        fail_system_call("ptsname_r");
    }
    Handle slave(::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    return {std::move(master), std::move(slave)};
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
        return {Handle(::open("/dev/null", O_RDONLY | O_CLOEXEC)), {}};
    case Input::closed:
        return {};
    case Input::text: {
        // Small enough for the pipe to hold it all before the child starts.
        const std::string text(4000, 'x');
        Pipe input_pipe = make_pipe();
        if (::write(input_pipe.write_end.get(), text.data(), text.size()) !=
            static_cast<ssize_t>(text.size())) {
            fail_system_call("write");
        }
        return {std::move(input_pipe.read_end), {}};
    }
    case Input::silent_pipe: {
        Pipe input_pipe = make_pipe();
        return {std::move(input_pipe.read_end), std::move(input_pipe.write_end)};
    }
    case Input::terminal: {
        Terminal terminal = open_terminal();
        return {std::move(terminal.slave), std::move(terminal.master)};
    }
    }
    return {};
}

// Makes the writing end of `pipe` non-blocking and writes to it until it
// takes no more: page-sized writes first, then single bytes into whatever
// room the last page left.
void fill_without_blocking(const Pipe& pipe)
{
    const int write_end = pipe.write_end.get();
    const int flags = ::fcntl(write_end, F_GETFL);
    if (flags < 0 || ::fcntl(write_end, F_SETFL, flags | O_NONBLOCK) != 0) {
        fail_system_call("making a pipe non-blocking");
    }
    const std::string filler(read_chunk, 'x');
    for (const std::size_t size : {filler.size(), std::size_t{1}}) {
        while (::write(write_end, filler.data(), size) > 0) {
        }
        if (errno != EAGAIN) {
            fail_system_call("filling a pipe");
        }
    }
}

// The child's standard output or standard error, or none for closed; the
// end the test reads it back from, where there is one; and what the test
// must hold open, unread, until the child has exited.
struct OutputEnds {
    Handle child;
    Handle reader;
    Handle kept;
};

OutputEnds make_output(Output output)
{
    switch (output) {
    case Output::pipe: {
        Pipe output_pipe = make_pipe();
        return {std::move(output_pipe.write_end), std::move(output_pipe.read_end), {}};
    }
    case Output::regular_file: {
        std::string path = ::testing::TempDir() + "ohm_out_XXXXXX";
        Handle file(::mkostemp(path.data(), O_CLOEXEC));
        Handle reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ::unlink(path.c_str());
        return {std::move(file), std::move(reader), {}};
    }
    case Output::packets: {
        std::array<int, 2> ends{};
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            fail_system_call("socketpair");
        }
        return {Handle(ends[1]), Handle(ends[0]), {}};
    }
    case Output::full_device:
        return {Handle(::open("/dev/full", O_WRONLY | O_CLOEXEC)), {}, {}};
    case Output::closed:
    case Output::invalid_handle:
        return {};
    case Output::pipe_without_reader:
        return {std::move(make_pipe().write_end), {}, {}};
    case Output::full_nonblocking_pipe: {
        Pipe output_pipe = make_pipe();
        fill_without_blocking(output_pipe);
        return {std::move(output_pipe.write_end), {}, std::move(output_pipe.read_end)};
    }
    }
    return {};
}

// The audit architecture of the system calls this build makes, which the
// filter insists on: the same call has another number on another
// architecture. Where the tests know none there is no filter to build, and
// the tests that need one skip.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::optional<std::uint32_t> filter_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__) && !defined(__AARCH64EB__) && !defined(__ILP32__)
constexpr std::optional<std::uint32_t> filter_arch = AUDIT_ARCH_AARCH64;
#else
constexpr std::optional<std::uint32_t> filter_arch = std::nullopt;
#endif

// Where the filter finds the low and the high 32 bits of a system call's
// argument in struct seccomp_data.
constexpr std::uint32_t argument_half(std::size_t index, bool high)
{
    const std::size_t low = std::endian::native == std::endian::little ? 0 : 4;
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t) +
                                      (high ? 4 - low : low));
}

// A classic BPF program for seccomp that makes the fault's system call on
// standard output fail, lets every other call through, and kills the
// process outright if its system calls are of another architecture.
std::vector<sock_filter> fault_program(const Fault& fault)
{
    // Each check loads a word of the call and compares it; on a mismatch it
    // jumps to a verdict, on a match it goes on to the next check.
    enum class Otherwise : std::uint8_t { allow, kill };
    struct Check {
        std::uint32_t offset;
        std::uint32_t value;
        Otherwise otherwise;
    };
    const bool is_write = fault.call == Fault::Call::write;
    const std::uint32_t number = is_write ? __NR_write : __NR_close;
    // The kernel takes a descriptor as an unsigned int, so only the low half
    // of the argument counts.
    std::vector<Check> checks{{offsetof(seccomp_data, arch), filter_arch.value(), Otherwise::kill},
                              {offsetof(seccomp_data, nr), number, Otherwise::allow},
                              {argument_half(0, false), STDOUT_FILENO, Otherwise::allow}};
    if (is_write) {
        const std::uint64_t count = fault.count;
        checks.push_back(
            {argument_half(2, false), static_cast<std::uint32_t>(count), Otherwise::allow});
        checks.push_back(
            {argument_half(2, true),
             static_cast<std::uint32_t>(count >> std::numeric_limits<std::uint32_t>::digits),
             Otherwise::allow});
    }

    // Two instructions a check, then the verdicts: fail, allow, kill.
    std::vector<sock_filter> program;
    for (std::size_t index = 0; index < checks.size(); ++index) {
        const Check& check = checks[index];
        const std::size_t to_allow = 2 * (checks.size() - index) - 1;
        const std::size_t jump = check.otherwise == Otherwise::allow ? to_allow : to_allow + 1;
        program.push_back({BPF_LD | BPF_W | BPF_ABS, 0, 0, check.offset});
        program.push_back(
            {BPF_JMP | BPF_JEQ | BPF_K, 0, static_cast<std::uint8_t>(jump), check.value});
    }
    const auto error = static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA;
    program.push_back({BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ERRNO | error});
    program.push_back({BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW});
    program.push_back({BPF_RET | BPF_K, 0, 0, SECCOMP_RET_KILL_PROCESS});
    return program;
}

// A fault's seccomp filter, built before fork so that the child only has to
// install it.
class FaultFilter {
public:
    explicit FaultFilter(const Fault& fault)
        : program_(fault_program(fault)), fprog_{static_cast<unsigned short>(program_.size()),
                                                 program_.data()}
    {
    }
    // fprog_ points into program_.
    FaultFilter(const FaultFilter&) = delete;
    FaultFilter& operator=(const FaultFilter&) = delete;
    FaultFilter(FaultFilter&&) = delete;
    FaultFilter& operator=(FaultFilter&&) = delete;
    ~FaultFilter() = default;

    // Applies the filter to the calling process and whatever it executes.
    // No new privileges is what lets an unprivileged process install one.
    [[nodiscard]] bool install() const
    {
        return ::prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) == 0 &&
               ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog_) == 0;
    }

private:
    std::vector<sock_filter> program_;
    sock_fprog fprog_;
};

// Why no pseudo-terminal can be opened here, if none can.
std::optional<std::string> terminal_unavailable()
{
    try {
        static_cast<void>(open_terminal());
    } catch (const std::system_error& error) {
        return std::string("no pseudo-terminal can be opened: ") + error.what();
    }
    return std::nullopt;
}

// Why no fault can be injected into ohm here, if none can.
std::optional<std::string> fault_injection_unavailable()
{
    if (!emulator().empty()) {
        return "ohm runs under an emulator: qemu-user refuses seccomp filters (prctl "
               "PR_SET_SECCOMP fails with EINVAL), and a filter would see the emulator's "
               "system calls rather than ohm's";
    }
    // cppcheck, knowing no processor, sees filter_arch as empty always.
    // cppcheck-suppress knownConditionTrueFalse
    if (!filter_arch) {
        return "the tests know no seccomp audit architecture for this processor";
    }
    return std::nullopt;
}

// Places `fd` as the child's descriptor `target`, or closes `target` if
// `fd` is negative.
void place(int fd, int target)
{
    if (fd < 0) {
        ::close(target);
    } else if (::dup2(fd, target) < 0) {
        ::_exit(child_setup_failed);
    }
}

// Ends a child that could not be set up, saying why on its standard error
// for as long as that takes the bytes; where it takes none, as when the
// test closed it, the status alone tells.
[[noreturn]] void fail_child_setup(std::string_view why)
{
    while (!why.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, why.data(), why.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        why.remove_prefix(static_cast<std::size_t>(written));
    }
    ::_exit(child_setup_failed);
}

// Runs in the child between fork and exec. A lock that another thread of
// the test held at fork would stay locked here for good, so the child
// allocates nothing and makes only system calls, through wrappers that
// take no lock. Ignored signals stay ignored across exec, as does a
// seccomp filter.
[[noreturn]] void become_child(const std::vector<char*>& argv, char* const* envp,
                               const std::array<int, 3>& std_fds, const Conditions& conditions,
                               const std::optional<FaultFilter>& filter)
{
    place(std_fds[0], STDIN_FILENO);
    place(std_fds[1], STDOUT_FILENO);
    place(std_fds[2], STDERR_FILENO);
    // Both signals are set either way: the test itself may have inherited
    // them ignored.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast): SIG_IGN and SIG_DFL are C macros
    static_cast<void>(::signal(SIGPIPE, conditions.ignore_sigpipe ? SIG_IGN : SIG_DFL));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast): SIG_IGN and SIG_DFL are C macros
    static_cast<void>(::signal(SIGXFSZ, conditions.ignore_sigxfsz ? SIG_IGN : SIG_DFL));
    if (conditions.file_size_limit) {
        const auto size = static_cast<rlim_t>(*conditions.file_size_limit);
        const rlimit limit{size, size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            fail_child_setup("ohm_test: setrlimit failed in the child\n");
        }
    }
    // Last, so that the filter judges only the program's own system calls.
    if (filter && !filter->install()) {
        fail_child_setup("ohm_test: the child could not install its seccomp filter\n");
    }
    ::execve(argv.front(), argv.data(), envp);
    ::_exit(child_exec_failed);
}

// The end to read `ends` from while the child runs, or -1 where its output
// is read back after the child has exited, or not at all.
int streamed_reader(Output output, const OutputEnds& ends)
{
    return output == Output::pipe || output == Output::packets ? ends.reader.get() : -1;
}

// What one output of the child holds: what was read as it came, or, from a
// file, what the file holds now; empty where it cannot be read back.
std::string text_of(Output output, const OutputEnds& ends, const std::vector<std::string>& streamed)
{
    return output == Output::regular_file ? read_all(ends.reader.get()) : joined(streamed);
}

} // namespace

std::optional<std::string> unavailable(const Conditions& conditions)
{
    if (conditions.fault) {
        if (auto reason = fault_injection_unavailable()) {
            return "cannot inject the fault: " + *reason;
        }
    }
    if (conditions.output == Output::invalid_handle) {
        return std::string("POSIX has no invalid-handle value: the nearest, a closed "
                           "descriptor, is a case of its own");
    }
    if (conditions.input == Input::terminal) {
        return terminal_unavailable();
    }
    return std::nullopt;
}

Outcome run(std::vector<std::string> command, const Conditions& conditions)
{
    std::vector<std::string> argument_strings = std::move(command);
    argument_strings.insert(argument_strings.end(), conditions.arguments.begin(),
                            conditions.arguments.end());
    std::vector<char*> argv = c_strings(argument_strings);
    std::vector<std::string> environment_strings =
        conditions.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = c_strings(environment_strings);

    InputEnds input = make_stdin(conditions.input);
    OutputEnds out = make_output(conditions.output);
    OutputEnds err = make_output(conditions.error_output);
    std::optional<FaultFilter> filter;
    if (conditions.fault) {
        filter.emplace(*conditions.fault);
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        fail_system_call("fork");
    }
    if (pid == 0) {
        become_child(argv, conditions.environment ? envp.data() : environ,
                     {input.child.get(), out.child.get(), err.child.get()}, conditions, filter);
    }
    const Clock::time_point deadline = Clock::now() + run_deadline;

    // Only the child's copies of its ends stay open, so reads end when it does.
    input.child.reset();
    out.child.reset();
    err.child.reset();
    Streams streams;
    std::optional<int> status;
    if (read_streams(streamed_reader(conditions.output, out),
                     streamed_reader(conditions.error_output, err), streams, deadline)) {
        status = wait_until(pid, deadline);
    }
    if (!status) {
        kill_and_reap(pid);
    }

    Outcome outcome;
    outcome.status = status ? describe_status(*status) : timed_out();
    outcome.out = text_of(conditions.output, out, streams.out);
    outcome.err = text_of(conditions.error_output, err, streams.err);
    if (conditions.output == Output::packets) {
        outcome.out_packets = std::move(streams.out);
    }
    if (conditions.error_output == Output::packets) {
        outcome.err_packets = std::move(streams.err);
    }
    return outcome;
}

} // namespace harness
