# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Windows on x86-64 with Debian's MinGW-w64 cross compiler, POSIX threads
# flavour (g++-mingw-w64-x86-64-posix). The programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows has none of MinGW's runtime DLLs, so every program built here
# carries its C++ runtime in itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
