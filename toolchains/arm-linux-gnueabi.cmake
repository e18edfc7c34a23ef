# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on armel with Debian's cross compiler, g++-arm-linux-gnueabi: the
# toolchain of without-emulator/, with qemu-user as its emulator, which
# finds the C library for dynamically linked programs, such as the tests,
# in the cross sysroot.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/arm-linux-gnueabi.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi)
