// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// What both sides of the process harness share: the report ohm must print,
// read from the one fixture, the builds under test, and the reasons of the
// skipped tests for CTest's summary.

#include "harness.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

namespace harness {
namespace {

// CTest shows a skipped test as skipped and no more. Where it runs the
// tests, OHM_SKIP_REASONS names a file that gathers every skipped test's
// reason, one a line, which CTest prints after its summary.
class SkipReasons : public ::testing::Environment {
public:
    void TearDown() override
    {
        const char* const path = std::getenv("OHM_SKIP_REASONS");
        if (path == nullptr || *path == '\0') {
            return;
        }
        std::ostringstream reasons;
        const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
        for (int suite = 0; suite < tests.total_test_suite_count(); ++suite) {
            const ::testing::TestSuite& test_suite = *tests.GetTestSuite(suite);
            for (int test = 0; test < test_suite.total_test_count(); ++test) {
                const ::testing::TestInfo& info = *test_suite.GetTestInfo(test);
                const ::testing::TestResult& result = *info.result();
                for (int part = 0; part < result.total_part_count(); ++part) {
                    const ::testing::TestPartResult& outcome = result.GetTestPartResult(part);
                    if (outcome.skipped()) {
                        reasons << test_suite.name() << '.' << info.name() << ": "
                                << outcome.message() << '\n';
                    }
                }
            }
        }
        if (!reasons.view().empty()) {
            std::ofstream(path, std::ios::app) << reasons.view();
        }
    }
};

// GoogleTest owns the environments it is given, and registering one while
// the program starts is its documented way for a test without a main().
// NOLINTBEGIN(cert-err58-cpp,cppcoreguidelines-owning-memory)
const ::testing::Environment* const skip_reasons =
    ::testing::AddGlobalTestEnvironment(new SkipReasons);
// NOLINTEND(cert-err58-cpp,cppcoreguidelines-owning-memory)

std::string read_fixture()
{
    const std::ifstream file(OHM_REPORT_FILE, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " OHM_REPORT_FILE);
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

} // namespace

std::vector<std::string> emulator() { return {OHM_EMULATOR}; }

std::string in_text_mode(std::string_view text)
{
#ifdef _WIN32
    std::string converted;
    for (const char byte : text) {
        if (byte == '\n') {
            converted += '\r';
        }
        converted += byte;
    }
    return converted;
#else
    return std::string(text);
#endif
}

const std::string& report()
{
    static const std::string bytes = in_text_mode(read_fixture());
    return bytes;
}

const std::vector<std::string>& report_lines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> split;
        std::string_view rest = report();
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
            split.emplace_back(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        return split;
    }();
    return lines;
}

std::string report_before_line(std::size_t index)
{
    std::size_t length = 0;
    for (std::size_t line = 0; line < index; ++line) {
        length += report_lines().at(line).size();
    }
    return report().substr(0, length);
}

// OHM_DYNAMIC_BUILD is the dynamic twin's path as a string literal, or
// nothing where the build under test is dynamic itself.
std::vector<std::string> ohm_builds() { return {OHM_PATH, OHM_DYNAMIC_BUILD}; }

Outcome run_ohm(const std::string& build, const Conditions& conditions)
{
    std::vector<std::string> command = emulator();
    command.push_back(build);
    return run(std::move(command), conditions);
}

Outcome run_ohm(const Conditions& conditions) { return run_ohm(OHM_PATH, conditions); }

} // namespace harness
