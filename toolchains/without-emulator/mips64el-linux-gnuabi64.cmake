# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on mips64el with Debian's cross compiler, g++-mips64el-linux-gnuabi64,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(ohm_cross_triplet mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
