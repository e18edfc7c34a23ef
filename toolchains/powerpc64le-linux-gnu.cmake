# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on ppc64el with Debian's cross compiler, g++-powerpc64le-linux-gnu: the
# toolchain of without-emulator/, with qemu-user as its emulator, which
# finds the C library for dynamically linked programs, such as the tests,
# in the cross sysroot.
include(${CMAKE_CURRENT_LIST_DIR}/without-emulator/powerpc64le-linux-gnu.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64le -L /usr/powerpc64le-linux-gnu)
