# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on riscv64 with Debian's cross compiler, g++-riscv64-linux-gnu,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ohm_cross_triplet riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
