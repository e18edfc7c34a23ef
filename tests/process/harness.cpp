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
#include <iterator>
#include <numeric>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

namespace harness {
namespace {

// CTest shows a skipped test as skipped and no more. Where it runs the
// tests, OHM_SKIP_REASONS names a folder where each skipped test leaves its
// reason in a file of its own, so that tests run side by side cannot tear
// each other's lines, and CTest prints them after its summary.
class SkipReasons : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const char* const path = std::getenv("OHM_SKIP_REASONS");
        const ::testing::TestResult& result = *test.result();
        for (int part = 0; part < result.total_part_count(); ++part) {
            const ::testing::TestPartResult& outcome = result.GetTestPartResult(part);
            if (outcome.skipped() && path != nullptr && *path != '\0') {
                const std::string name = std::string(test.test_suite_name()) + '.' + test.name();
                std::string file = name;
                std::ranges::replace(file, '/', '+');
                std::ofstream(std::string(path) + '/' + file)
                    << name << ": " << outcome.message() << '\n';
            }
        }
    }
};

// GoogleTest owns the listeners it is given, and one given while the program
// starts hears every test of a test program without a main() of its own.
// NOLINTBEGIN(cert-err58-cpp,cppcoreguidelines-owning-memory)
const bool skip_reasons = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipReasons);
    return true;
}();
// NOLINTEND(cert-err58-cpp,cppcoreguidelines-owning-memory)

std::string read_fixture()
{
    std::ifstream file(OHM_REPORT_FILE, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot open " OHM_REPORT_FILE);
    }
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace

std::vector<std::string> emulator() { return {OHM_EMULATOR}; }

std::string in_text_mode(std::string_view text)
{
    std::string converted;
    for (const char byte : text) {
#ifdef _WIN32
        if (byte == '\n') {
            converted += '\r';
        }
#endif
        converted += byte;
    }
    return converted;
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
    const auto lines = report_lines().begin();
    return std::accumulate(lines, lines + static_cast<std::ptrdiff_t>(index), std::string());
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
