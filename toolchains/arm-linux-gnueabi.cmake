# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on armel with Debian's cross compiler, g++-arm-linux-gnueabi, run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(ohm_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
