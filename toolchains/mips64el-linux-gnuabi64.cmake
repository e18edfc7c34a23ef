# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on mips64el with Debian's cross compiler,
# g++-mips64el-linux-gnuabi64: the toolchain of without-emulator/, with
# qemu-user as its emulator, which finds the C library for dynamically
# linked programs, such as the tests, in the cross sysroot.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/mips64el-linux-gnuabi64.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips64el -L /usr/mips64el-linux-gnuabi64)
