# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on arm64 with Debian's cross compiler, g++-aarch64-linux-gnu,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ohm_cross_triplet aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
