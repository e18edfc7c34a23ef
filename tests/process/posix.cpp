// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// The POSIX side of the process harness: fork, the child's standard
// descriptors, maybe a file-size limit and a seccomp filter, then exec.

#include "harness.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace harness {
namespace {

constexpr std::size_t chunk_size = 4096;
// Exit statuses of a child that never became the program, as shells use them.
constexpr int child_setup_failed = 126;
constexpr int child_exec_failed = 127;

[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Owns a file descriptor; -1 is none.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd)
    {
        if (fd_ < 0) {
            fail("getting a file descriptor");
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_ = -1;
};

// The end the child gets, or none for closed; the end the test reads back,
// if any; and what the test holds open, unread, until the child has gone.
struct Ends {
    Fd child = {};
    Fd reader = {};
    Fd kept = {};
};

// A pipe from the test to the child, or from the child back to the test.
Ends make_pipe(bool to_child, int flags = 0)
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC | flags) != 0) {
        fail("pipe2");
    }
    if (to_child) {
        return {.child = Fd(fds[0]), .kept = Fd(fds[1])};
    }
    return {.child = Fd(fds[1]), .reader = Fd(fds[0])};
}

// The test keeps the master. openpty's descriptors are not close-on-exec, so
// the child holds spare copies of both, which a program that never reads its
// input does not notice.
Ends make_terminal()
{
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        fail("openpty");
    }
    return {.child = Fd(slave), .kept = Fd(master)};
}

Ends make_input(Input input)
{
    switch (input) {
    case Input::null_device:
        return {.child = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC))};
    case Input::closed:
        return {};
    case Input::text: {
        // Small enough for the pipe to hold it all before the child starts.
        const std::string text(4000, 'x');
        Ends ends = make_pipe(true);
        if (::write(ends.kept.get(), text.data(), text.size()) !=
            static_cast<ssize_t>(text.size())) {
            fail("write");
        }
        ends.kept = {};
        return ends;
    }
    case Input::silent_pipe:
        return make_pipe(true);
    case Input::terminal:
        return make_terminal();
    }
    return {};
}

Ends make_output(Output output)
{
    switch (output) {
    case Output::pipe:
        return make_pipe(false);
    case Output::regular_file: {
        // Gone from the folder at once; the two descriptors keep it.
        std::string path = ::testing::TempDir() + "ohm_out_XXXXXX";
        Ends ends{.child = Fd(::mkostemp(path.data(), O_CLOEXEC)),
                  .reader = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))};
        ::unlink(path.c_str());
        return ends;
    }
    case Output::packets: {
        std::array<int, 2> fds{};
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds.data()) != 0) {
            fail("socketpair");
        }
        return {.child = Fd(fds[1]), .reader = Fd(fds[0])};
    }
    case Output::full_device:
        return {.child = Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC))};
    case Output::closed:
    case Output::invalid_handle:
        return {};
    case Output::pipe_without_reader:
        return {.child = std::move(make_pipe(false).child)};
    case Output::full_nonblocking_pipe: {
        // Page-sized writes first, then single bytes into the last page's room.
        Ends ends = make_pipe(false, O_NONBLOCK);
        const std::string filler(chunk_size, 'x');
        for (const std::size_t size : {filler.size(), std::size_t{1}}) {
            while (::write(ends.child.get(), filler.data(), size) > 0) {
            }
            if (errno != EAGAIN) {
                fail("filling a pipe");
            }
        }
        ends.kept = std::move(ends.reader);
        return ends;
    }
    }
    return {};
}

// Reads `fds` (-1 for none) to their ends, each into the chunks of its index;
// from a SOCK_SEQPACKET socket each read is exactly one write of the child.
// Both at once, so that a child which fills one pipe never waits on a test
// that waits on the other: localedef may say much on either. poll(2) rather
// than a thread, because a child forked while another thread runs inherits
// whatever locks that thread holds. The test catches no signal, so no call
// here fails with EINTR.
void read_to_end(std::array<int, 2> fds, std::array<std::vector<std::string>, 2>& chunks)
{
    std::array<pollfd, 2> polled{{{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}}};
    // poll(2) passes over a negative descriptor, which marks an ended stream.
    while (polled[0].fd >= 0 || polled[1].fd >= 0) {
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            fail("poll");
        }
        for (std::size_t stream = 0; stream < polled.size(); ++stream) {
            pollfd& entry = polled.at(stream);
            if (entry.revents == 0) {
                continue;
            }
            std::array<char, chunk_size> buffer{};
            const ssize_t count = ::read(entry.fd, buffer.data(), buffer.size());
            if (count < 0) {
                fail("read");
            }
            if (count == 0) {
                entry.fd = -1;
            } else {
                chunks.at(stream).emplace_back(buffer.data(), static_cast<std::size_t>(count));
            }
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

// The audit architecture of this build's system calls, which the filter
// insists on: the same call has another number on another architecture.
// Where the tests know none, the tests that need a filter skip. Both are
// little-endian, which argument() relies on.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::optional<std::uint32_t> filter_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__) && !defined(__AARCH64EB__) && !defined(__ILP32__)
constexpr std::optional<std::uint32_t> filter_arch = AUDIT_ARCH_AARCH64;
#else
constexpr std::optional<std::uint32_t> filter_arch = std::nullopt;
#endif

// Where struct seccomp_data holds the low, or the high, 32 bits of a system
// call's argument.
constexpr std::uint32_t argument(std::size_t index, bool high = false)
{
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + index * sizeof(std::uint64_t) +
                                      (high ? 4 : 0));
}

// A seccomp program that makes the fault's call on standard output fail,
// lets every other call through, and kills a process whose calls are of
// another architecture.
std::vector<sock_filter> fault_program(const Fault& fault)
{
    // Each check loads a word of the call and goes on where it holds, or
    // else jumps to a verdict: after the checks come fail, allow and kill.
    struct Check {
        std::uint32_t offset;
        std::uint32_t value;
        bool or_kill;
    };
    const bool is_write = fault.call == Fault::Call::write;
    const std::uint32_t number = is_write ? __NR_write : __NR_close;
    // The kernel takes a descriptor as an unsigned int: only the low half counts.
    std::vector<Check> checks{{offsetof(seccomp_data, arch), filter_arch.value(), true},
                              {offsetof(seccomp_data, nr), number, false},
                              {argument(0), STDOUT_FILENO, false}};
    if (is_write) {
        const std::uint64_t count = fault.count;
        checks.push_back({argument(2), static_cast<std::uint32_t>(count), false});
        checks.push_back(
            {argument(2, true),
             static_cast<std::uint32_t>(count >> std::numeric_limits<std::uint32_t>::digits),
             false});
    }
    std::vector<sock_filter> program;
    for (const Check& check : checks) {
        const std::size_t to_allow = 2 * checks.size() - program.size() - 1;
        program.push_back({BPF_LD | BPF_W | BPF_ABS, 0, 0, check.offset});
        program.push_back({BPF_JMP | BPF_JEQ | BPF_K, 0,
                           static_cast<std::uint8_t>(check.or_kill ? to_allow + 1 : to_allow),
                           check.value});
    }
    const auto error = static_cast<std::uint32_t>(fault.error) & SECCOMP_RET_DATA;
    program.push_back({BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ERRNO | error});
    program.push_back({BPF_RET | BPF_K, 0, 0, SECCOMP_RET_ALLOW});
    program.push_back({BPF_RET | BPF_K, 0, 0, SECCOMP_RET_KILL_PROCESS});
    return program;
}

// Ends a child that could not be set up, saying why where its standard error
// takes it.
[[noreturn]] void fail_child(std::string_view why)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, why.data(), why.size());
    ::_exit(child_setup_failed);
}

// Runs between fork and exec. A lock another thread of the test held at fork
// would stay locked here, so the child allocates nothing and makes only
// system calls. Ignored signals, the alarm and the filter last across exec.
[[noreturn]] void become_child(const std::vector<char*>& argv, char* const* envp,
                               const std::array<int, 3>& fds, const Conditions& conditions,
                               const sock_fprog* filter)
{
    for (int target = 0; target < 3; ++target) {
        const int given = fds.at(static_cast<std::size_t>(target));
        if (given < 0) {
            ::close(target);
        } else if (::dup2(given, target) < 0) {
            fail_child("ohm_test: dup2 failed in the child\n");
        }
    }
    // Set either way: the test itself may have inherited them ignored. A
    // child still running at the deadline dies of SIGALRM.
    for (const auto& [number, ignored] :
         {std::pair{SIGPIPE, conditions.ignore_sigpipe},
          std::pair{SIGXFSZ, conditions.ignore_sigxfsz}, std::pair{SIGALRM, false}}) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast): SIG_IGN and SIG_DFL are C macros
        static_cast<void>(::signal(number, ignored ? SIG_IGN : SIG_DFL));
    }
    ::alarm(run_deadline_seconds);
    if (conditions.file_size_limit) {
        const auto size = static_cast<rlim_t>(*conditions.file_size_limit);
        const rlimit limit{size, size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            fail_child("ohm_test: setrlimit failed in the child\n");
        }
    }
    // Last, so that the filter judges only the program's own system calls.
    // No new privileges is what lets an unprivileged process install one.
    if (filter != nullptr && (::prctl(PR_SET_NO_NEW_PRIVS, 1UL, 0UL, 0UL, 0UL) != 0 ||
                              ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, filter) != 0)) {
        fail_child("ohm_test: the child could not install its seccomp filter\n");
    }
    ::execve(argv.front(), argv.data(), envp);
    ::_exit(child_exec_failed);
}

std::string describe(int status)
{
    if (WIFSIGNALED(status)) {
        return "signal " + std::string(::strsignal(WTERMSIG(status)));
    }
    return "exit " + std::to_string(WEXITSTATUS(status));
}

} // namespace

std::optional<std::string> unavailable(const Conditions& conditions)
{
    if (conditions.fault && !emulator().empty()) {
        return "cannot inject the fault: ohm runs under an emulator: qemu-user refuses seccomp "
               "filters (prctl PR_SET_SECCOMP fails with EINVAL), and a filter would see the "
               "emulator's system calls rather than ohm's";
    }
    // cppcheck, knowing no processor, sees filter_arch as empty always.
    // cppcheck-suppress knownConditionTrueFalse
    if (conditions.fault && !filter_arch) {
        return "cannot inject the fault: the tests know no seccomp audit architecture for this "
               "processor";
    }
    if (conditions.output == Output::invalid_handle) {
        return "POSIX has no invalid-handle value: the nearest, a closed descriptor, is a case "
               "of its own";
    }
    if (conditions.input == Input::terminal) {
        try {
            static_cast<void>(make_terminal());
        } catch (const std::system_error& error) {
            return std::string("no pseudo-terminal can be opened: ") + error.what();
        }
    }
    return std::nullopt;
}

Outcome run(std::vector<std::string> command, const Conditions& conditions)
{
    command.insert(command.end(), conditions.arguments.begin(), conditions.arguments.end());
    const std::vector<char*> argv = c_strings(command);
    std::vector<std::string> environment =
        conditions.environment.value_or(std::vector<std::string>{});
    const std::vector<char*> envp = c_strings(environment);
    Ends input = make_input(conditions.input);
    Ends out = make_output(conditions.output);
    Ends err = make_output(conditions.error_output);
    std::vector<sock_filter> program;
    if (conditions.fault) {
        program = fault_program(*conditions.fault);
    }
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};

    const pid_t pid = ::fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        become_child(argv, conditions.environment ? envp.data() : environ,
                     {input.child.get(), out.child.get(), err.child.get()}, conditions,
                     conditions.fault ? &filter : nullptr);
    }
    // Only the child's copies of its ends stay open, so reads end when it does.
    input.child = {};
    out.child = {};
    err.child = {};
    // A file is read once the child has gone, every other stream as it comes.
    const auto reader = [](Output output, const Ends& ends, bool gone) {
        return (output == Output::regular_file) == gone ? ends.reader.get() : -1;
    };
    std::array<std::vector<std::string>, 2> chunks;
    read_to_end(
        {reader(conditions.output, out, false), reader(conditions.error_output, err, false)},
        chunks);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) {
        fail("waitpid");
    }
    read_to_end({reader(conditions.output, out, true), reader(conditions.error_output, err, true)},
                chunks);

    Outcome outcome{.out = std::accumulate(chunks[0].begin(), chunks[0].end(), std::string()),
                    .err = std::accumulate(chunks[1].begin(), chunks[1].end(), std::string()),
                    .status = describe(status)};
    if (conditions.output == Output::packets) {
        outcome.out_packets = std::move(chunks[0]);
    }
    if (conditions.error_output == Output::packets) {
        outcome.err_packets = std::move(chunks[1]);
    }
    return outcome;
}

} // namespace harness
