# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on mipsel with Debian's cross compiler, g++-mipsel-linux-gnu: the
# toolchain of without-emulator/, with qemu-user as its emulator, which
# finds the C library for dynamically linked programs, such as the tests,
# in the cross sysroot.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/mipsel-linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L /usr/mipsel-linux-gnu)
