# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Linux on armhf with Debian's cross compiler, g++-arm-linux-gnueabihf,
# and no emulator: for cross builds in which nothing built may run.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ohm_cross_triplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
