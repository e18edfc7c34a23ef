// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// What a user sees of ohm under varied conditions: the bytes on standard
// output and standard error and the exit status. Each test runs the built
// program as a separate process (harness.hpp), on Linux and on Windows;
// where the tests run under an emulator, so does ohm. The expected report
// is the fixture's, in text mode, and every byte count below comes from it.
// A case that cannot be arranged on a platform skips, saying why.

#include "harness.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace {

using namespace harness;

// The last line, and where the file fills up half way into the second.
std::size_t last_line() { return report_lines().size() - 1; }
std::size_t middle_of_second_line()
{
    return report_lines().at(0).size() + report_lines().at(1).size() / 2;
}

// Names each case of a table for gtest.
template <typename Case> std::string case_name(const ::testing::TestParamInfo<Case>& test)
{
    return test.param.name;
}

// What a run that succeeds shows: the report, nothing else, status 0.
void expect_the_report(const Outcome& outcome)
{
    EXPECT_EQ(report(), outcome.out);
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ("exit 0", outcome.status);
}

// cppcheck does not see the members used through GetParam().
struct ReportCase {
    std::string name;
    Conditions conditions; // cppcheck-suppress unusedStructMember
};

void PrintTo(const ReportCase& test, std::ostream* out) { *out << test.name; }

class PrintsTheReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(PrintsTheReport, Exactly)
{
    const Conditions& conditions = GetParam().conditions;
    if (const auto reason = harness::unavailable(conditions)) {
        GTEST_SKIP() << *reason;
    }
    expect_the_report(run_ohm(conditions));
}

// ohm reads no arguments, so not even an option that other programs answer
// with something else, or refuse, changes what it prints. Standard input
// open but silent, as a pipe or a terminal nobody types on, shows that ohm
// never waits for input: the run would time out.
INSTANTIATE_TEST_SUITE_P(
    Conditions, PrintsTheReport,
    ::testing::Values(ReportCase{"NoArguments", {}},
                      ReportCase{"EmptyArguments", {.arguments = {"", ""}}},
                      ReportCase{"HelpOption", {.arguments = {"--help"}}},
                      ReportCase{"ShortHelpOption", {.arguments = {"-h"}}},
                      ReportCase{"VersionOption", {.arguments = {"--version"}}},
                      ReportCase{"ShortVersionOption", {.arguments = {"-V"}}},
                      ReportCase{"UnknownOption", {.arguments = {"--no-such-option"}}},
                      ReportCase{"EndOfOptions", {.arguments = {"--"}}},
                      ReportCase{"DashForStandardInput", {.arguments = {"-"}}},
                      ReportCase{"VeryLongArgument", {.arguments = {std::string(100000, 'A')}}},
                      ReportCase{"EmptyEnvironment", {.environment = std::vector<std::string>{}}},
                      ReportCase{"StdinClosed", {.input = Input::closed}},
                      ReportCase{"StdinFullOfText", {.input = Input::text}},
                      ReportCase{"StdinSilentPipe", {.input = Input::silent_pipe}},
                      ReportCase{"StdinSilentTerminal", {.input = Input::terminal}},
                      ReportCase{"StdoutToRegularFile", {.output = Output::regular_file}},
                      ReportCase{
                          "StdoutToFileWithRoomForExactlyTheReport",
                          {.output = Output::regular_file, .file_size_limit = report().size()}}),
    case_name<ReportCase>);

TEST(Report, ComesOneWritePerLine)
{
    const Conditions conditions{.output = Output::packets};
    if (const auto reason = harness::unavailable(conditions)) {
        GTEST_SKIP() << *reason;
    }
    const Outcome outcome = run_ohm(conditions);
    EXPECT_EQ(report_lines(), outcome.out_packets);
    EXPECT_EQ("exit 0", outcome.status);
}

TEST(Report, KeepsDecimalPointInGermanLocale)
{
#ifdef _WIN32
    GTEST_SKIP() << "a Windows program takes no locale from its environment: only setlocale, "
                    "which ohm never calls, could change its C runtime's";
#else
    const char* const localedef = "/usr/bin/localedef";
    const char* const locale = "/usr/bin/locale";
    if (::access(localedef, X_OK) != 0 || ::access(locale, X_OK) != 0 ||
        ::access("/usr/share/i18n/locales/de_DE", R_OK) != 0) {
        GTEST_SKIP() << "needs localedef and the de_DE locale source, Debian package locales";
    }
    // Removed with what localedef put in it, however the test ends.
    struct Folder {
        std::string path = ::testing::TempDir() + "ohm_test_XXXXXX";
        Folder() = default;
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        Folder(Folder&&) = delete;
        Folder& operator=(Folder&&) = delete;
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    ASSERT_NE(nullptr, ::mkdtemp(folder.path.data()));
    const std::string& locales = folder.path;
    const Outcome compiled = harness::run(
        {localedef}, {.arguments = {"-i", "de_DE", "-f", "UTF-8", locales + "/de_DE.UTF-8"}});
    ASSERT_EQ("exit 0", compiled.status) << compiled.err;
    const std::vector<std::string> german{"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8",
                                          "LOCPATH=" + locales};
    // Without a German locale to load, the environment would fall back to
    // the C locale and the check below would prove nothing.
    ASSERT_EQ(",\n",
              harness::run({locale}, {.arguments = {"decimal_point"}, .environment = german}).out);

    for (const std::string& build : harness::ohm_builds()) {
        SCOPED_TRACE("ohm built as " + build);
        expect_the_report(harness::run_ohm(build, {.environment = german}));
    }
#endif
}

// cppcheck does not see the members used through GetParam().
struct FailureCase {
    std::string name;
    Conditions conditions; // cppcheck-suppress unusedStructMember
    std::string err;       // cppcheck-suppress unusedStructMember
    std::string status;    // cppcheck-suppress unusedStructMember
    // What standard output holds at the end, where the test can read it back.
    std::optional<std::string> out; // cppcheck-suppress unusedStructMember
};

void PrintTo(const FailureCase& test, std::ostream* out) { *out << test.name; }

// Windows, which has no SIGPIPE, reports ERROR_NO_DATA for a pipe without
// reader, for which its C runtime has no errno of its own and falls back
// to EINVAL.
#ifdef _WIN32
constexpr const char* pipe_without_reader_message = "ohm: write error: Invalid argument\n";
#else
constexpr const char* pipe_without_reader_message = "ohm: write error: Broken pipe\n";
#endif

// Windows's C runtime has no errno for it, and there no fault is injected.
#ifdef _WIN32
constexpr int disk_quota_exceeded = 0;
#else
constexpr int disk_quota_exceeded = EDQUOT;
#endif

class FailsToWrite : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailsToWrite, AndSaysSo)
{
    const FailureCase& test = GetParam();
    if (const auto reason = harness::unavailable(test.conditions)) {
        GTEST_SKIP() << *reason;
    }
    const Outcome outcome = run_ohm(test.conditions);
    if (test.out) {
        EXPECT_EQ(*test.out, outcome.out);
    }
    const std::string err = in_text_mode(test.err);
    EXPECT_EQ(err, outcome.err);
    // Written in pieces, the message could be torn apart by what other
    // programs write to the same terminal or log at the same time.
    if (test.conditions.error_output == Output::packets) {
        EXPECT_EQ(std::vector<std::string>{err}, outcome.err_packets)
            << "the message must be one write";
    }
    EXPECT_EQ(test.status, outcome.status);
}

// The file rows fail the first write, one in the middle of the second line,
// and only the last line; the file keeps what fitted. They ignore SIGXFSZ,
// as a shell script or a service may, so that the write fails with EFBIG
// rather than ending ohm. The fault rows make the close fail, or the write
// of each line in turn; standard output keeps what went before.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FailsToWrite,
    ::testing::Values(
        FailureCase{"StdoutOnFullDevice",
                    {.output = Output::full_device},
                    "ohm: write error: No space left on device\n",
                    "exit 1",
                    std::nullopt},
        FailureCase{"StdoutOnFullDeviceAndStderrOnPacketSocket",
                    {.output = Output::full_device, .error_output = Output::packets},
                    "ohm: write error: No space left on device\n",
                    "exit 1",
                    std::nullopt},
        FailureCase{"StdoutClosed",
                    {.output = Output::closed},
                    "ohm: write error: Bad file descriptor\n",
                    "exit 1",
                    std::nullopt},
        FailureCase{"StdoutInvalidHandle",
                    {.output = Output::invalid_handle},
                    "ohm: write error: Bad file descriptor\n",
                    "exit 1",
                    std::nullopt},
        FailureCase{"PipeWithoutReaderAndSigpipeIgnored",
                    {.output = Output::pipe_without_reader, .ignore_sigpipe = true},
                    pipe_without_reader_message,
                    "exit 1",
                    std::nullopt},
        // A program must not take a refused non-blocking write for success.
        FailureCase{"StdoutFullNonblockingPipe",
                    {.output = Output::full_nonblocking_pipe},
                    "ohm: write error: Resource temporarily unavailable\n",
                    "exit 1",
                    std::nullopt},
        FailureCase{"FileFullFromTheStart",
                    {.output = Output::regular_file, .file_size_limit = 0, .ignore_sigxfsz = true},
                    "ohm: write error: File too large\n",
                    "exit 1",
                    ""},
        FailureCase{"FileFullInTheSecondLine",
                    {.output = Output::regular_file,
                     .file_size_limit = middle_of_second_line(),
                     .ignore_sigxfsz = true},
                    "ohm: write error: File too large\n",
                    "exit 1",
                    report().substr(0, middle_of_second_line())},
        FailureCase{"FileFullBeforeTheEmptyLine",
                    {.output = Output::regular_file,
                     .file_size_limit = report_before_line(last_line()).size(),
                     .ignore_sigxfsz = true},
                    "ohm: write error: File too large\n",
                    "exit 1",
                    report_before_line(last_line())},
        // Where a file system reports an error only on close, every line has
        // gone out, and still the program must fail.
        FailureCase{"CloseFailsWithIoError",
                    {.fault = failing_close(EIO)},
                    "ohm: write error: Input/output error\n",
                    "exit 1",
                    report()},
        FailureCase{"CloseFailsWithQuotaExceeded",
                    {.fault = failing_close(disk_quota_exceeded)},
                    "ohm: write error: Disk quota exceeded\n",
                    "exit 1",
                    report()},
        // After an interrupted close POSIX does not say whether the
        // descriptor is still open; the program cannot know its data reached
        // the file, so it must fail rather than retry or keep quiet.
        FailureCase{"CloseInterrupted",
                    {.fault = failing_close(EINTR)},
                    "ohm: write error: Interrupted system call\n",
                    "exit 1",
                    report()},
        FailureCase{"WriteOfTheFirstLineFails",
                    {.fault = failing_write(report_lines().at(0).size(), EIO)},
                    "ohm: write error: Input/output error\n",
                    "exit 1",
                    report_before_line(0)},
        FailureCase{"WriteOfTheSecondLineFails",
                    {.fault = failing_write(report_lines().at(1).size(), EIO)},
                    "ohm: write error: Input/output error\n",
                    "exit 1",
                    report_before_line(1)},
        FailureCase{"WriteOfTheThirdLineFails",
                    {.fault = failing_write(report_lines().at(2).size(), EIO)},
                    "ohm: write error: Input/output error\n",
                    "exit 1",
                    report_before_line(2)},
        FailureCase{"WriteOfTheEmptyLineFails",
                    {.fault = failing_write(report_lines().at(last_line()).size(), EIO)},
                    "ohm: write error: Input/output error\n",
                    "exit 1",
                    report_before_line(last_line())},
        // ohm catches no signal, so no handler of its own can have cut a
        // write short: an EINTR comes from the file system, as a FUSE server
        // may return it, and may meet every retry. The streams do not retry
        // it either, and ohm reports it like any other error.
        FailureCase{"WriteInterrupted",
                    {.fault = failing_write(report_lines().at(1).size(), EINTR)},
                    "ohm: write error: Interrupted system call\n",
                    "exit 1",
                    report_before_line(1)}),
    case_name<FailureCase>);

// cppcheck does not see the members used through GetParam().
struct SilentFailureCase {
    std::string name;
    Conditions conditions; // cppcheck-suppress unusedStructMember
    std::string status;    // cppcheck-suppress unusedStructMember
};

void PrintTo(const SilentFailureCase& test, std::ostream* out) { *out << test.name; }

class FailsToWriteSilently : public ::testing::TestWithParam<SilentFailureCase> {};

TEST_P(FailsToWriteSilently, AndSaysNothing)
{
    const SilentFailureCase& test = GetParam();
    if (const auto reason = harness::unavailable(test.conditions)) {
        GTEST_SKIP() << *reason;
    }
    const Outcome outcome = run_ohm(test.conditions);
    EXPECT_EQ("", outcome.err);
    EXPECT_EQ(test.status, outcome.status);
}

// SIGPIPE ends the program before it can say anything, as a shell pipeline
// expects, and so does SIGXFSZ for a file past its size limit, as for any
// Unix tool; with standard error closed nothing can be said, and the status
// still tells.
INSTANTIATE_TEST_SUITE_P(
    Conditions, FailsToWriteSilently,
    ::testing::Values(SilentFailureCase{"PipeWithoutReaderAndSigpipeDefault",
                                        {.output = Output::pipe_without_reader},
                                        "signal Broken pipe"},
                      SilentFailureCase{"FileFullAndSigxfszDefault",
                                        {.output = Output::regular_file,
                                         .file_size_limit = middle_of_second_line()},
                                        "signal File size limit exceeded"},
                      SilentFailureCase{
                          "StdoutOnFullDeviceAndStderrClosed",
                          {.output = Output::full_device, .error_output = Output::closed},
                          "exit 1"}),
    case_name<SilentFailureCase>);

// The fault filter knows a write only by its byte count, so two lines of the
// same length would make the write tests above fail another line than the
// one they name.
TEST(ReportLines, DifferInLength)
{
    std::vector<std::size_t> lengths;
    std::ranges::transform(report_lines(), std::back_inserter(lengths),
                           [](const std::string& line) { return line.size(); });
    const std::set<std::size_t> distinct(lengths.begin(), lengths.end());
    EXPECT_EQ(lengths.size(), distinct.size())
        << "line lengths: " << ::testing::PrintToString(lengths);
}

} // namespace
