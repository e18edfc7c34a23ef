# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Linux on ppc64el with Debian's cross compiler, g++-powerpc64le-linux-gnu, run under qemu-ppc64le.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(ohm_emulator qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross-compiler.cmake)
