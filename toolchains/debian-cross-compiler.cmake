# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# What every Linux toolchain file here shares: each of the files beside
# this one, named for the GNU triplet of Debian's cross compiler, names its
# processor and qemu-user's emulator for it (ohm_emulator) and includes
# it. Debian installs the cross C library in /usr/TRIPLET and libraries of
# a foreign architecture from multiarch in /usr/lib/MULTIARCH, which CMake
# finds by itself from the compiler's search path
# (CMAKE_LIBRARY_ARCHITECTURE).
get_filename_component(ohm_cross_triplet "${CMAKE_PARENT_LIST_FILE}" NAME_WE)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${ohm_cross_triplet}-g++)

# Programs of the host, libraries and packages of the target only: the
# cross sysroot and the multiarch folders.
set(CMAKE_FIND_ROOT_PATH /usr/${ohm_cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# qemu-user finds the C library for dynamically linked programs, such as
# the dynamic twin, in the cross sysroot.
set(CMAKE_CROSSCOMPILING_EMULATOR ${ohm_emulator} -L /usr/${ohm_cross_triplet})
