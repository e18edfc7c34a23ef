# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on s390x with Debian's cross compiler, g++-s390x-linux-gnu: the
# toolchain of without-emulator/, with qemu-user as its emulator, which
# finds the C library for dynamically linked programs, such as the tests,
# in the cross sysroot.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/s390x-linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
