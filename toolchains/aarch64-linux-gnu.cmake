# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on arm64 with Debian's cross compiler, g++-aarch64-linux-gnu, run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ohm_emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
