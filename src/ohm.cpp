// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// ohm: applies Ohm's law to a fixed voltage and resistance and prints the
// resulting current as a short German report.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

[[noreturn]] void exit_with_write_error(int reason)
{
    // Standard error is unbuffered, and fprintf still hands it the whole line
    // in one write. If that fails too, nobody is left to tell; the status
    // still does.
    static_cast<void>(std::fprintf(stderr, "ohm: write error: %s\n", std::strerror(reason)));
    std::exit(EXIT_FAILURE);
}

// Every line ends in std::endl, which flushes, so a failed write shows in the
// stream state right after the line that caused it. errno still holds the
// reason only at that moment: a later flush of the failed stream may clear it.
void exit_if_write_failed()
{
    if (!std::cout) {
        exit_with_write_error(errno);
    }
}

// Even exiting has subtleties: on NFS, under quotas and on FUSE a write may
// succeed and its error come only when the file is closed. exit() flushes
// the streams but leaves descriptor 1 to the kernel, which closes it without
// telling anyone how that went, so the program closes it itself. Every line
// has been flushed, so the flushes at exit find nothing left to write.
void close_stdout_or_exit()
{
#ifdef _WIN32
    const int closed = _close(1);
#else
    const int closed = close(STDOUT_FILENO);
#endif
    if (closed != 0) {
        exit_with_write_error(errno);
    }
}

} // namespace

int main()
{
    const double voltage = 220.0;
    const double resistance = 100.0;
    const double current = voltage / resistance;

    std::cout << "Bei einer Spannung von " << voltage << " Volt" << std::endl;
    exit_if_write_failed();
    std::cout << "und einem Widerstand von " << resistance << " Ohm" << std::endl;
    exit_if_write_failed();
    std::cout << "betraegt die Stromstaerke " << current << " Ampere!" << std::endl;
    exit_if_write_failed();
    std::cout << std::endl;
    exit_if_write_failed();
    close_stdout_or_exit();
    return EXIT_SUCCESS;
}
