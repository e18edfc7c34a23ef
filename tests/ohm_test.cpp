// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Runs the built ohm as a separate process under varied conditions and
// checks what a user sees: the bytes on standard output, standard error and
// the exit status.

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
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

// Runs in the child between fork and exec, so makes only async-signal-safe
// calls. Ignored signals stay ignored across exec.
[[noreturn]] void become_child(const std::vector<char*>& argv, char* const* envp,
                               const std::array<int, 3>& std_fds, const Conditions& conditions)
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
            ::_exit(child_setup_failed);
        }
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

Outcome run(const std::string& program, const Conditions& conditions)
{
    std::vector<std::string> argument_strings{program};
    argument_strings.insert(argument_strings.end(), conditions.arguments.begin(),
                            conditions.arguments.end());
    std::vector<char*> argv = c_strings(argument_strings);
    std::vector<std::string> environment_strings =
        conditions.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = c_strings(environment_strings);

    Fd child_in = make_stdin(conditions.input);
    OutputEnds out = make_stdout(conditions.output);
    Pipe err = make_pipe();

    const pid_t pid = ::fork();
    if (pid < 0) {
        fail_system_call("fork");
    }
    if (pid == 0) {
        become_child(
            argv, conditions.environment ? envp.data() : environ,
            {child_in.get(), out.child.get(), conditions.close_stderr ? -1 : err.write_end.get()},
            conditions);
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

Outcome run_ohm(const Conditions& conditions) { return run(OHM_PATH, conditions); }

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
        run("/usr/bin/localedef",
            {.arguments = {"-i", "de_DE", "-f", "UTF-8", locales.path() + "/de_DE.UTF-8"}});
    ASSERT_EQ(compiled.status, "exit 0") << compiled.err;
    const std::vector<std::string> german{"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8",
                                          "LOCPATH=" + locales.path()};
    // Without a German locale to load, the environment would fall back to
    // the C locale and the check below would prove nothing.
    ASSERT_EQ(run("/usr/bin/locale", {.arguments = {"decimal_point"}, .environment = german}).out,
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
};

void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.name; }

class FailsToWrite : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailsToWrite, AndSaysSo)
{
    const Outcome outcome = run_ohm(GetParam().conditions);
    EXPECT_EQ(outcome.err, GetParam().err);
    EXPECT_EQ(outcome.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FailsToWrite,
    ::testing::Values(FailureCase{"StdoutOnFullDevice",
                                  {.output = Output::dev_full},
                                  "ohm: write error: No space left on device\n",
                                  "exit 1"},
                      FailureCase{"StdoutClosed",
                                  {.output = Output::closed},
                                  "ohm: write error: Bad file descriptor\n",
                                  "exit 1"},
                      FailureCase{"PipeWithoutReaderAndSigpipeIgnored",
                                  {.output = Output::pipe_without_reader, .ignore_sigpipe = true},
                                  "ohm: write error: Broken pipe\n",
                                  "exit 1"},
                      FailureCase{"PipeWithoutReaderAndSigpipeDefault",
                                  {.output = Output::pipe_without_reader},
                                  "",
                                  "signal Broken pipe"},
                      FailureCase{"StdoutOnFullDeviceAndStderrClosed",
                                  {.output = Output::dev_full, .close_stderr = true},
                                  "",
                                  "exit 1"},
                      // 32 + 33 + 38 bytes fill the first three lines, so these fail the
                      // first write, one part way through, and only the empty line.
                      FailureCase{"FileFullFromTheStart",
                                  {.output = Output::regular_file, .file_size_limit = 0},
                                  "ohm: write error: File too large\n",
                                  "exit 1"},
                      FailureCase{"FileFullInTheSecondLine",
                                  {.output = Output::regular_file, .file_size_limit = 50},
                                  "ohm: write error: File too large\n",
                                  "exit 1"},
                      FailureCase{"FileFullBeforeTheEmptyLine",
                                  {.output = Output::regular_file, .file_size_limit = 103},
                                  "ohm: write error: File too large\n",
                                  "exit 1"}),
    case_name<FailureCase>);

} // namespace
