# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on s390x with Debian's cross compiler, g++-s390x-linux-gnu,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ohm_cross_triplet s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
