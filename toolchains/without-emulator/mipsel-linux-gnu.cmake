# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on mipsel with Debian's cross compiler, g++-mipsel-linux-gnu,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(ohm_cross_triplet mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
