# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Packages, made by CPack's generators where CPack writes them: on Linux a
# Debian package, an RPM where rpmbuild is installed and a .tar.gz of the
# static program; elsewhere a .tar.gz, or on Windows a .zip. The External
# generator, last, adds the source tarball but on Windows, and SHA256SUMS.

set(OHM_PACKAGE_CONTACT "The ohm authors <ohm@example.org>" CACHE STRING
    "Who answers for the packages, as 'Name <address>': the Debian Maintainer")
if(OHM_PACKAGE_CONTACT MATCHES "\n")
    # Else the cache would keep it cut there, and the next run take that without a word.
    unset(OHM_PACKAGE_CONTACT CACHE)
    message(FATAL_ERROR "OHM_PACKAGE_CONTACT holds a newline; the Maintainer is one line: 'Name <address>'")
endif()

# Written into CPack's configuration escaped, so that quotes in the
# Maintainer, say, reach the packages as they are.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_VENDOR "The ohm authors")
set(CPACK_PACKAGE_CONTACT "${OHM_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION [[
ohm applies Ohm's law to a fixed voltage of 220 volts across a fixed
resistance of 100 ohms and prints the resulting current of 2.2 amperes
as a short German report.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/packer.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/packer.cmake)
set(CPACK_OHM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_OHM_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_OHM_STRIP ${CMAKE_STRIP})
# Each package holds the components its ecosystem wants
# (packaging/cpack.cmake), in one file.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_OHM_SYSTEM_PROGRAM program)
if(TARGET ohm_dynamic)
    set(CPACK_OHM_SYSTEM_PROGRAM dynamic)
endif()

if(WIN32)
    set(CPACK_GENERATOR ZIP)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(packaging/debian.cmake)
    set(CPACK_GENERATOR DEB)
    include(packaging/rpm.cmake)
    list(APPEND CPACK_GENERATOR TGZ)
else()
    set(CPACK_GENERATOR TGZ)
endif()
list(APPEND CPACK_GENERATOR External)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/external.cmake)
# The Linux packages' step makes it; the Windows one would make the same.
if(NOT WIN32)
    set(CPACK_OHM_SOURCE_TARBALL ON)
endif()
# CPack's own source package would pack the source folder as it stands,
# build folders and all; package_source makes the source tarball instead.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
include(CPack)
