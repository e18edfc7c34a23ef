# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on i386 with Debian's cross compiler, g++-i686-linux-gnu: the
# toolchain of without-emulator/, with qemu-user as its emulator, which
# finds the C library for dynamically linked programs, such as the tests,
# in the cross sysroot.
#
# Only if told to look there first: qemu-user lets the target's dynamic
# loader read the host's /etc/ld.so.cache, the sysroot having none. On an
# amd64 host with 32-bit libraries (libc6-i386, which Clang pulls in) that
# cache names /lib32/libc.so.6, another build of the C library than the
# sysroot's loader; the two share private data, so a program started with
# both goes wrong: fork() loops for ever in the child.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/i686-linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-i386 -L /usr/i686-linux-gnu -E LD_LIBRARY_PATH=/usr/i686-linux-gnu/lib)
