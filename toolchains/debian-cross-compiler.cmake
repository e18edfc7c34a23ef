# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# What every Linux toolchain file here shares, given the GNU triplet of
# Debian's cross compiler in ohm_cross_triplet and qemu-user's emulator
# for it, with any options it needs, in ohm_emulator; each of the files
# beside this one names its processor, triplet and emulator and includes
# it. Debian installs the cross C library in /usr/TRIPLET and libraries of
# a foreign architecture from multiarch in /usr/lib/MULTIARCH, which CMake
# finds by itself from the compiler's search path
# (CMAKE_LIBRARY_ARCHITECTURE).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ohm_cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${ohm_cross_triplet}-g++)

# Programs of the host, libraries and packages of the target only: the
# cross sysroot and the multiarch folders, where libgtest-dev:ARCH installs.
set(CMAKE_FIND_ROOT_PATH /usr/${ohm_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# qemu-user finds the C library for dynamically linked programs, such as
# the tests, in the cross sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ohm_emulator} -L /usr/${ohm_cross_triplet})
