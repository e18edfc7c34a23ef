# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on armhf with Debian's cross compiler, g++-arm-linux-gnueabihf, run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ohm_emulator qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
