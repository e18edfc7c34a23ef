# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on mips64el with Debian's cross compiler, g++-mips64el-linux-gnuabi64, run under qemu-mips64el.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(ohm_emulator qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
