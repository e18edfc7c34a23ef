# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on i386 with Debian's cross compiler, g++-i686-linux-gnu,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ohm_cross_triplet i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
