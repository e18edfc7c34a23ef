# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on s390x with Debian's cross compiler, g++-s390x-linux-gnu, run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ohm_emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
