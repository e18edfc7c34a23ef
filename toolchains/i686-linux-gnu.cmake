# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on i386 with Debian's cross compiler, g++-i686-linux-gnu, run under qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ohm_emulator qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
