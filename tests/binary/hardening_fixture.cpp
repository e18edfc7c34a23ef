// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// For the hardening check to judge, built and never run: an array whose
// address a call takes, which -fstack-protector-strong guards, and a
// formatted print, which _FORTIFY_SOURCE turns into __fprintf_chk.

#include <array>
#include <cstdio>

int main(int argc, char** /*argv*/)
{
    std::array<char, 16> count{};
    static_cast<void>(std::snprintf(count.data(), count.size(), "%d", argc));
    return std::fprintf(stdout, "%s arguments\n", count.data()) < 0 ? 1 : 0;
}
