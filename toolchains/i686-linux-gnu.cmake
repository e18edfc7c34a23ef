# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on i386 with Debian's cross compiler, g++-i686-linux-gnu, run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ohm_cross_triplet i686-linux-gnu)
# qemu-user lets the program's dynamic loader read the host's
# /etc/ld.so.cache, the sysroot having none. On an amd64 host with 32-bit
# libraries (libc6-i386, which Clang pulls in) that names another build of
# the C library than the sysroot's loader, and a program started with both
# goes wrong: fork() loops for ever in the child. So the sysroot's
# libraries come first.
set(ohm_emulator qemu-i386 -E LD_LIBRARY_PATH=/usr/i686-linux-gnu/lib)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
