// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Runs the built ohm as a separate process under varied conditions and
// checks what a user sees: the bytes on standard output, standard error and
// the exit status. On Linux a seccomp filter can also make one system call
// on standard output fail, as a failing disk or network file system would.
// Where the tests run under an emulator, so does ohm.

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
// Fault injection with seccomp serves Linux only.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <gtest/gtest.h>

namespace {

constexpr std::string_view report = "Bei einer Spannung von 220 Volt\n"
                                    "und einem Widerstand von 100 Ohm\n"
                                    "betraegt die Stromstaerke 2.2 Ampere!\n"
                                    "\n";

// Exit statuses of a child that never became the program, as shells use them.
constexpr int child_setup_failed = 126;
constexpr int child_exec_failed = 127;

constexpr std::size_t read_chunk = 4096;

[[noreturn]] void fail_system_call(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Owns a file descriptor and closes it when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd)
    {
        if (fd_ < 0) {
            fail_system_call("getting a file descriptor");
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
    ~Fd() { reset(); }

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
    Fd read_end;
    Fd write_end;
};

Pipe make_pipe()
{
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
        fail_system_call("pipe2");
    }
    return {Fd(fds[0]), Fd(fds[1])};
}

// Everything `fd` yields until end of file, read by read. On a
// SOCK_SEQPACKET socket each read returns exactly one write of the peer.
std::vector<std::string> read_chunks(int fd)
{
    std::vector<std::string> chunks;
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
            return chunks;
        }
        chunks.emplace_back(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::string read_all(int fd)
{
    std::string text;
    for (const auto& chunk : read_chunks(fd)) {
        text += chunk;
    }
    return text;
}

std::string describe_status(int status)
{
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::string(sigdescr_np(WTERMSIG(status)));
    }
    return "unknown status " + std::to_string(status);
}

// A system call on standard output that fails with `error` without being
// made, as a seccomp filter arranges it (Linux only). Each line of the report
// has its own length, so the byte count says which line's write fails.
struct Fault {
    enum class Call : std::uint8_t { write, close };
    Call call;
    // For Call::write, the bytes of the write that fails; for both, the errno
    // it fails with. cppcheck does not see these members used in the filter.
    std::size_t count; // cppcheck-suppress unusedStructMember
    int error;         // cppcheck-suppress unusedStructMember
};

constexpr Fault failing_close(int error) { return {Fault::Call::close, 0, error}; }
constexpr Fault failing_write(std::size_t count, int error)
{
    return {Fault::Call::write, count, error};
}

enum class Input { dev_null, closed, text };
enum class Output { pipe, regular_file, packets, dev_full, closed, pipe_without_reader };

// By default: no arguments, the test's own environment, standard input on
// /dev/null and standard output into a pipe.
struct Conditions {
    std::vector<std::string> arguments = {};
    std::optional<std::vector<std::string>> environment = std::nullopt;
    Input input = Input::dev_null;
    Output output = Output::pipe;
    bool ignore_sigpipe = false;
    bool close_stderr = false;
    // For Output::regular_file: the size the file may grow to; a write past
    // it fails with EFBIG.
    std::optional<rlim_t> file_size_limit = std::nullopt;
    std::optional<Fault> fault = std::nullopt;
};

struct Outcome {
    std::string out;
    std::vector<std::string> packets; // standard output write by write, for Output::packets
    std::string err;
    std::string status;
};

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    std::ranges::transform(strings, std::back_inserter(pointers),
                           [](std::string& string) { return string.data(); });
    pointers.push_back(nullptr);
    return pointers;
}

// What the child gets as standard input; no descriptor means closed.
Fd make_stdin(Input input)
{
    switch (input) {
    case Input::dev_null:
        return Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    case Input::closed:
        return {};
    case Input::text: {
        // Small enough for the pipe to hold it all before the child starts.
        const std::string text(4000, 'x');
        Pipe input_pipe = make_pipe();
        if (::write(input_pipe.write_end.get(), text.data(), text.size()) < 0) {
            fail_system_call("write");
        }
        return std::move(input_pipe.read_end);
    }
    }
    return {};
}

// The child's standard output and the end the test reads it back from.
struct OutputEnds {
    Fd child;
    Fd reader;
};

OutputEnds make_stdout(Output output)
{
    switch (output) {
    case Output::pipe: {
        Pipe output_pipe = make_pipe();
        return {std::move(output_pipe.write_end), std::move(output_pipe.read_end)};
    }
    case Output::regular_file: {
        std::string path = ::testing::TempDir() + "ohm_out_XXXXXX";
        Fd file(::mkostemp(path.data(), O_CLOEXEC));
        Fd reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ::unlink(path.c_str());
        return {std::move(file), std::move(reader)};
    }
    case Output::packets: {
        std::array<int, 2> ends{};
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
            fail_system_call("socketpair");
        }
        return {Fd(ends[1]), Fd(ends[0])};
    }
    case Output::dev_full:
        return {Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC)), {}};
    case Output::closed:
        return {};
    case Output::pipe_without_reader:
        return {std::move(make_pipe().write_end), {}};
    }
    return {};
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

#ifdef __linux__

// The audit architecture of the system calls this build makes, which the
// filter insists on: the same call has another number on another
// architecture. 0, where the tests know none, matches no process.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::uint32_t filter_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__) && !defined(__AARCH64EB__) && !defined(__ILP32__)
constexpr std::uint32_t filter_arch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t filter_arch = 0;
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
    std::vector<Check> checks{{offsetof(seccomp_data, arch), filter_arch, Otherwise::kill},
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

#else

// Without seccomp no fault can be injected; the tests that need one skip.
class FaultFilter {
public:
    explicit FaultFilter(const Fault& /*fault*/) {}
    [[nodiscard]] static bool install() { return false; }
};

#endif

// The emulator CTest runs the tests under when they are built for another
// processor, such as qemu-aarch64 with its arguments; nothing otherwise. Its
// first word is a full path, for execve.
std::vector<std::string> emulator() { return {OHM_EMULATOR}; }

// Why no fault can be injected into ohm here, if none can.
std::optional<std::string_view> fault_injection_unavailable()
{
    if (!emulator().empty()) {
        return "ohm runs under an emulator: qemu-user refuses seccomp filters (prctl "
               "PR_SET_SECCOMP fails with EINVAL), and a filter would see the emulator's "
               "system calls rather than ohm's";
    }
#ifdef __linux__
    // cppcheck, knowing no processor, sees filter_arch as 0 always.
    // cppcheck-suppress knownConditionTrueFalse
    if (filter_arch == 0) {
        return "the tests know no seccomp audit architecture for this processor";
    }
    return std::nullopt;
#else
    return "faults are injected with seccomp, which serves Linux only";
#endif
}

// Ends a child that could not be set up, saying why on its standard error.
[[noreturn]] void fail_child_setup(std::string_view why)
{
    static_cast<void>(::write(STDERR_FILENO, why.data(), why.size()));
    ::_exit(child_setup_failed);
}

// Runs in the child between fork and exec, so makes only async-signal-safe
// calls. Ignored signals stay ignored across exec, as does a seccomp filter.
[[noreturn]] void become_child(const std::vector<char*>& argv, char* const* envp,
                               const std::array<int, 3>& std_fds, const Conditions& conditions,
                               const std::optional<FaultFilter>& filter)
{
    place(std_fds[0], STDIN_FILENO);
    place(std_fds[1], STDOUT_FILENO);
    place(std_fds[2], STDERR_FILENO);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast): SIG_IGN and SIG_DFL are C macros
    static_cast<void>(::signal(SIGPIPE, conditions.ignore_sigpipe ? SIG_IGN : SIG_DFL));
    if (conditions.file_size_limit) {
        const rlimit limit{*conditions.file_size_limit, *conditions.file_size_limit};
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-cstyle-cast): SIG_IGN is a C macro
        static_cast<void>(::signal(SIGXFSZ, SIG_IGN));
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

std::string wait_for(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            fail_system_call("waitpid");
        }
    }
    return describe_status(status);
}

// Runs `command`, a program's full path and maybe its first arguments, with
// the arguments of `conditions` after them.
Outcome run(std::vector<std::string> command, const Conditions& conditions)
{
    std::vector<std::string> argument_strings = std::move(command);
    argument_strings.insert(argument_strings.end(), conditions.arguments.begin(),
                            conditions.arguments.end());
    std::vector<char*> argv = c_strings(argument_strings);
    std::vector<std::string> environment_strings =
        conditions.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = c_strings(environment_strings);

    Fd child_in = make_stdin(conditions.input);
    OutputEnds out = make_stdout(conditions.output);
    Pipe err = make_pipe();
    std::optional<FaultFilter> filter;
    if (conditions.fault) {
        filter.emplace(*conditions.fault);
    }

    const pid_t pid = ::fork();
    if (pid < 0) {
        fail_system_call("fork");
    }
    if (pid == 0) {
        become_child(
            argv, conditions.environment ? envp.data() : environ,
            {child_in.get(), out.child.get(), conditions.close_stderr ? -1 : err.write_end.get()},
            conditions, filter);
    }

    // Only the child's copies of its ends stay open, so reads end when it does.
    out.child.reset();
    err.write_end.reset();
    Outcome outcome;
    if (conditions.output == Output::packets) {
        outcome.packets = read_chunks(out.reader.get());
    } else if (conditions.output == Output::pipe) {
        outcome.out = read_all(out.reader.get());
    }
    outcome.err = read_all(err.read_end.get());
    outcome.status = wait_for(pid);
    if (conditions.output == Output::regular_file) {
        outcome.out = read_all(out.reader.get());
    }
    return outcome;
}

// Runs the built ohm, under the emulator if the tests run under one.
Outcome run_ohm(const Conditions& conditions)
{
    std::vector<std::string> command = emulator();
    command.emplace_back(OHM_PATH);
    return run(std::move(command), conditions);
}

// A folder under the test's temporary directory, removed with its contents.
class TemporaryDirectory {
public:
    TemporaryDirectory() : path_(::testing::TempDir() + "ohm_test_XXXXXX")
    {
        if (::mkdtemp(path_.data()) == nullptr) {
            fail_system_call("mkdtemp");
        }
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    TemporaryDirectory(TemporaryDirectory&&) = delete;
    TemporaryDirectory& operator=(TemporaryDirectory&&) = delete;
    ~TemporaryDirectory() { std::filesystem::remove_all(path_); }

    [[nodiscard]] const std::string& path() const { return path_; }

private:
    std::string path_;
};

TEST(Report, KeepsDecimalPointInGermanLocale)
{
    const TemporaryDirectory locales;
    const Outcome compiled =
        run({"/usr/bin/localedef"},
            {.arguments = {"-i", "de_DE", "-f", "UTF-8", locales.path() + "/de_DE.UTF-8"}});
    ASSERT_EQ(compiled.status, "exit 0") << compiled.err;
    const std::vector<std::string> german{"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8",
                                          "LOCPATH=" + locales.path()};
    // Without a German locale to load, the environment would fall back to
    // the C locale and the check below would prove nothing.
    ASSERT_EQ(run({"/usr/bin/locale"}, {.arguments = {"decimal_point"}, .environment = german}).out,
              ",\n");

    const Outcome outcome = run_ohm({.environment = german});
    EXPECT_EQ(outcome.out, report);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, "exit 0");
}

// Names each case of a table for gtest.
template <typename Case> std::string case_name(const ::testing::TestParamInfo<Case>& test)
{
    return test.param.name;
}

struct ReportCase {
    const char* name;
    Conditions conditions;
};

void PrintTo(const ReportCase& test, std::ostream* out) { *out << test.name; }

class PrintsTheReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(PrintsTheReport, Exactly)
{
    const Outcome outcome = run_ohm(GetParam().conditions);
    EXPECT_EQ(outcome.out, report);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, "exit 0");
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, PrintsTheReport,
    ::testing::Values(ReportCase{"NoArguments", {}},
                      ReportCase{"EmptyArguments", {.arguments = {"", ""}}},
                      ReportCase{"HelpOption", {.arguments = {"--help"}}},
                      ReportCase{"VeryLongArgument", {.arguments = {std::string(100000, 'A')}}},
                      ReportCase{"EmptyEnvironment", {.environment = std::vector<std::string>{}}},
                      ReportCase{"StdinClosed", {.input = Input::closed}},
                      ReportCase{"StdinFullOfText", {.input = Input::text}},
                      ReportCase{"StdoutToRegularFile", {.output = Output::regular_file}},
                      ReportCase{"StdoutToFileWithRoomForExactlyTheReport",
                                 {.output = Output::regular_file, .file_size_limit = 104}}),
    case_name<ReportCase>);

TEST(Report, ComesOneWritePerLine)
{
    const Outcome outcome = run_ohm({.output = Output::packets});
    EXPECT_EQ(outcome.packets,
              (std::vector<std::string>{"Bei einer Spannung von 220 Volt\n",
                                        "und einem Widerstand von 100 Ohm\n",
                                        "betraegt die Stromstaerke 2.2 Ampere!\n", "\n"}));
    EXPECT_EQ(outcome.status, "exit 0");
}

// cppcheck does not see the members used through GetParam().
struct FailureCase {
    const char* name;
    Conditions conditions;
    const char* err;    // cppcheck-suppress unusedStructMember
    const char* status; // cppcheck-suppress unusedStructMember
    // What standard output holds at the end, where the test can read it back.
    std::optional<std::string_view> out; // cppcheck-suppress unusedStructMember
};

void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.name; }

class FailsToWrite : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailsToWrite, AndSaysSo)
{
    const FailureCase& test = GetParam();
    if (test.conditions.fault) {
        if (const auto reason = fault_injection_unavailable()) {
            GTEST_SKIP() << "cannot inject the fault: " << *reason;
        }
    }
    const Outcome outcome = run_ohm(test.conditions);
    if (test.out) {
        EXPECT_EQ(outcome.out, *test.out);
    }
    EXPECT_EQ(outcome.err, test.err);
    EXPECT_EQ(outcome.status, test.status);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FailsToWrite,
    ::testing::Values(FailureCase{"StdoutOnFullDevice",
                                  {.output = Output::dev_full},
                                  "ohm: write error: No space left on device\n",
                                  "exit 1",
                                  std::nullopt},
                      FailureCase{"StdoutClosed",
                                  {.output = Output::closed},
                                  "ohm: write error: Bad file descriptor\n",
                                  "exit 1",
                                  std::nullopt},
                      FailureCase{"PipeWithoutReaderAndSigpipeIgnored",
                                  {.output = Output::pipe_without_reader, .ignore_sigpipe = true},
                                  "ohm: write error: Broken pipe\n",
                                  "exit 1",
                                  std::nullopt},
                      FailureCase{"PipeWithoutReaderAndSigpipeDefault",
                                  {.output = Output::pipe_without_reader},
                                  "",
                                  "signal Broken pipe",
                                  std::nullopt},
                      FailureCase{"StdoutOnFullDeviceAndStderrClosed",
                                  {.output = Output::dev_full, .close_stderr = true},
                                  "",
                                  "exit 1",
                                  std::nullopt},
                      // 32 + 33 + 38 bytes fill the first three lines, so these fail the
                      // first write, one in the middle of the second line, and only the
                      // empty line. The file keeps what fitted.
                      FailureCase{"FileFullFromTheStart",
                                  {.output = Output::regular_file, .file_size_limit = 0},
                                  "ohm: write error: File too large\n",
                                  "exit 1",
                                  ""},
                      FailureCase{"FileFullInTheSecondLine",
                                  {.output = Output::regular_file, .file_size_limit = 50},
                                  "ohm: write error: File too large\n",
                                  "exit 1",
                                  report.substr(0, 50)},
                      FailureCase{"FileFullBeforeTheEmptyLine",
                                  {.output = Output::regular_file, .file_size_limit = 103},
                                  "ohm: write error: File too large\n",
                                  "exit 1",
                                  report.substr(0, 103)},
                      // Where a file system reports an error only on close, every line
                      // has gone out, and still the program must fail.
                      FailureCase{"CloseFailsWithIoError",
                                  {.fault = failing_close(EIO)},
                                  "ohm: write error: Input/output error\n",
                                  "exit 1",
                                  report},
                      FailureCase{"CloseFailsWithQuotaExceeded",
                                  {.fault = failing_close(EDQUOT)},
                                  "ohm: write error: Disk quota exceeded\n",
                                  "exit 1",
                                  report},
                      // The lines are 32, 33, 38 and 1 bytes long; standard output keeps
                      // the lines before the refused one.
                      FailureCase{"WriteOfTheFirstLineFails",
                                  {.fault = failing_write(32, EIO)},
                                  "ohm: write error: Input/output error\n",
                                  "exit 1",
                                  ""},
                      FailureCase{"WriteOfTheSecondLineFails",
                                  {.fault = failing_write(33, EIO)},
                                  "ohm: write error: Input/output error\n",
                                  "exit 1",
                                  report.substr(0, 32)},
                      FailureCase{"WriteOfTheEmptyLineFails",
                                  {.fault = failing_write(1, EIO)},
                                  "ohm: write error: Input/output error\n",
                                  "exit 1",
                                  report.substr(0, 103)}),
    case_name<FailureCase>);

} // namespace
