// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// A program for the hardening check to judge, built with every protection
// and without each in turn (binary/CMakeLists.txt). It holds what the
// protections act on, so that each leaves its trace: a frame with an array
// whose address a call takes, which -fstack-protector-strong guards, and a
// formatted print, which _FORTIFY_SOURCE turns into __fprintf_chk. It is
// built, never run.

#include <array>
#include <cstddef>
#include <cstdio>

int main(int argc, char** /*argv*/)
{
    constexpr std::size_t digits = 16;
    std::array<char, digits> count{};
    static_cast<void>(std::snprintf(count.data(), count.size(), "%d", argc));
    return std::fprintf(stdout, "%s arguments\n", count.data()) < 0 ? 1 : 0;
}
