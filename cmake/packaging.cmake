# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Packages, with CPack: on Linux a Debian package and a .tar.gz of the
# installed files, and the source tarball beside them; a .zip on Windows, a
# .tar.gz elsewhere. They are made in a work folder and moved into the
# package folder together, once every one is complete
# (packaging/complete_packages.cmake). Only the package step needs
# packaging tools; packaging/package_inputs.cmake names any that is missing
# before a package is made.

set(OHM_PACKAGE_CONTACT "The ohm authors" CACHE STRING
    "Who answers for the packages, as 'Name <address>': the Debian Maintainer")
# It is one line of the control file and of the changelog each, which a
# control character would break; quotes and letters beyond ASCII are
# written as given.
set(ohm_control_characters "")
foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    string(APPEND ohm_control_characters "${character}")
endforeach()
string(ASCII 127 character)
if(OHM_PACKAGE_CONTACT MATCHES "[${ohm_control_characters}${character}]")
    # Else the cache would keep it cut at the first newline, as CMake
    # writes it, and the next run take that without a word.
    unset(OHM_PACKAGE_CONTACT CACHE)
    message(FATAL_ERROR " ohm: OHM_PACKAGE_CONTACT holds a newline or another control "
        "character, and the Debian Maintainer is one line: set it to 'Name <address>'")
endif()
# CPack would refuse it only in the package step, in words of its own.
string(STRIP "${OHM_PACKAGE_CONTACT}" ohm_package_contact)
if(ohm_package_contact STREQUAL "")
    unset(OHM_PACKAGE_CONTACT CACHE)
    message(FATAL_ERROR " ohm: OHM_PACKAGE_CONTACT is empty, and the Debian Maintainer is "
        "required: set it to 'Name <address>'")
endif()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB TGZ)
else()
    set(CPACK_GENERATOR TGZ)
endif()
# CPack tells each generator's scripts only their own generator; the last
# of these completes the packages.
set(CPACK_OHM_GENERATORS ${CPACK_GENERATOR})

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(packaging/debian.cmake)
    # Repacked the same whatever the packer, with the source tarball beside
    # them (packaging/complete_packages.cmake).
    set(CPACK_OHM_REPRODUCIBLE ON)
    # One Debian package of the default component and "debian"; the
    # archives hold what cmake --install installs.
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENTS_ALL Unspecified debian)
    if(CMAKE_CROSSCOMPILING)
        set(CPACK_OHM_LIBRARY_ARCHITECTURE "${CMAKE_LIBRARY_ARCHITECTURE}")
    endif()
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/package_inputs.cmake)
# For a dynamic program, file and dpkg-shlibdeps are tried on it first.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/dependency_tools.cmake)
set(CPACK_OHM_PROGRAM "${CMAKE_INSTALL_BINDIR}/ohm${CMAKE_EXECUTABLE_SUFFIX}")
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/complete_packages.cmake)
set(CPACK_OHM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_OHM_BINARY_DIR ${PROJECT_BINARY_DIR})
# The strip and objcopy of the toolchain, which installing with
# CPACK_STRIP_FILES runs (cmake/install.cmake).
if(CMAKE_STRIP)
    set(CPACK_OHM_STRIP "${CMAKE_STRIP}")
endif()
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(CPACK_OHM_OBJCOPY "${CMAKE_OBJCOPY}")
endif()
set(CPACK_OHM_BINUTILS_PACKAGE "${ohm_binutils_package}")

# Written into CPack's configuration escaped, so that quotes in the
# Maintainer, say, reach the package as they are.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_VENDOR "The ohm authors")
set(CPACK_PACKAGE_CONTACT "${OHM_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION [[
ohm applies Ohm's law to a fixed voltage of 220 volts across a fixed
resistance of 100 ohms and prints the resulting current of 2.2 amperes
as a short German report.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# A static PIE needs no shared libraries; a dynamic program gets its
# dependencies from dpkg-shlibdeps.
if(ohm_link_static_pie)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(packaging/rpm.cmake)
elseif(MINGW)
    include(packaging/windows.cmake)
endif()

# CPack's own source package would pack the source folder as it stands,
# build folders and all. package_source makes the project's source tarball
# instead, the one the package step writes, from the last commit.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/source_tarball.cmake)
include(CPack)
