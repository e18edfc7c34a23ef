# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on mipsel with Debian's cross compiler, g++-mipsel-linux-gnu, run under qemu-mipsel.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(ohm_emulator qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
