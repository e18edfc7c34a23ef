// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// A program for the hardening check to judge, built with every protection
// and without each in turn (binary/CMakeLists.txt). It holds what the
// protections act on, so that each leaves its trace: a frame with an array
// whose address a call takes, which -fstack-protector-strong guards, and a
// formatted print, which _FORTIFY_SOURCE turns into __fprintf_chk. It is
// built, never run.

#include <cstdio>

int main(int argc, char* argv[])
{
    char name[64];
    static_cast<void>(std::snprintf(name, sizeof name, "%s", argv[0]));
    return std::fprintf(stdout, "%s: %d arguments\n", name, argc) < 0 ? 1 : 0;
}
