# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# GoogleTest for the process tests, as the target GTest::gtest_main.
#
# An installed GoogleTest for the target comes first: Debian's libgtest-dev,
# or libgtest-dev:ARCH from multiarch in a cross build. Where the target has
# none, as in most cross builds, GoogleTest is built here from source: from
# Debian's googletest package in /usr/src/googletest, or from the source tree
# the builder names in OHM_GOOGLETEST_SOURCE_DIR, which then takes the place
# of any installed one. Nothing is downloaded.
#
# Built here, GoogleTest takes the toolchain and the builder's flags, as the
# tests must, but stays out of the project's way: only what the tests link is
# built, it installs nothing, its headers are system headers to the tests, and
# it is built without warnings, the project's or its own.

set(OHM_GOOGLETEST_SOURCE_DIR "" CACHE PATH
    "A GoogleTest source tree to build the tests with, instead of an installed GoogleTest")

set(ohm_googletest_source "${OHM_GOOGLETEST_SOURCE_DIR}")
if(NOT ohm_googletest_source)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND AND EXISTS /usr/src/googletest/CMakeLists.txt)
        set(ohm_googletest_source /usr/src/googletest)
    endif()
endif()

if(ohm_googletest_source)
    if(NOT EXISTS "${ohm_googletest_source}/googletest/CMakeLists.txt")
        message(FATAL_ERROR "ohm: ${ohm_googletest_source} is not a GoogleTest source tree "
            "(it has no googletest/CMakeLists.txt)")
    endif()
    # GoogleTest's own switches for a project that embeds it: no GoogleMock,
    # no install rules or package files. As normal variables, which its
    # CMakeLists honour (policy CMP0077), they leave no cache entry.
    set(BUILD_GMOCK OFF)
    set(INSTALL_GTEST OFF)
    add_subdirectory("${ohm_googletest_source}" googletest EXCLUDE_FROM_ALL SYSTEM)
    # GCC 12 warns falsely inside gtest-all.cc (-Wrestrict): GoogleTest's
    # warnings are its own to mend, neither the project's to show nor to
    # fail on. The process tests serve Linux and MinGW, with GCC or Clang.
    foreach(target IN ITEMS gtest gtest_main)
        target_compile_options(${target} PRIVATE -w)
    endforeach()
    message(STATUS "ohm: the tests build GoogleTest from ${ohm_googletest_source}")
elseif(NOT GTest_FOUND)
    message(FATAL_ERROR "ohm: the tests need GoogleTest for the target: install libgtest-dev "
        "(libgtest-dev:ARCH when cross compiling) or googletest, or set "
        "OHM_GOOGLETEST_SOURCE_DIR to a GoogleTest source tree")
endif()
