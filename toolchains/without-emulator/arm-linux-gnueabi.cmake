# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on armel with Debian's cross compiler, g++-arm-linux-gnueabi,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(ohm_cross_triplet arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
