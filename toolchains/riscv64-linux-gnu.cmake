# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on riscv64 with Debian's cross compiler, g++-riscv64-linux-gnu: the
# toolchain of without-emulator/, with qemu-user as its emulator, which
# finds the C library for dynamically linked programs, such as the tests,
# in the cross sysroot.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/riscv64-linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L /usr/riscv64-linux-gnu)
