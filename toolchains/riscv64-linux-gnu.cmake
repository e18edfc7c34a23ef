# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on riscv64 with Debian's cross compiler, g++-riscv64-linux-gnu, run under qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ohm_emulator qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
