// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// Both process harnesses, POSIX and Windows, read the report ohm must print
// from the one fixture, tests/report.txt, byte for byte.

#ifndef OHM_TESTS_PROCESS_REPORT_FILE_HPP
#define OHM_TESTS_PROCESS_REPORT_FILE_HPP

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace report_file {

inline std::string read(const char* path)
{
    const std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error(std::string("cannot open ") + path);
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return std::move(bytes).str();
}

} // namespace report_file

#endif
