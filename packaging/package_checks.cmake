# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Read by CPack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
# Everything a package needs is checked here, before anything is written,
# so that a missing tool or time is named in one line and no partial
# package is left behind.

set(missing "")
# Adds to VARIABLE the full path of TOOL, or notes it, with the Debian
# package that has it, as missing.
macro(ohm_need_tool variable tool package)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        list(APPEND missing "${tool} (Debian package ${package})")
    endif()
endmacro()

find_program(CPACK_OHM_GIT git)
set(CPACK_OHM_GIT_CHECKOUT OFF)
if(CPACK_OHM_GIT AND EXISTS "${CPACK_OHM_SOURCE_DIR}/.git")
    set(CPACK_OHM_GIT_CHECKOUT ON)
endif()
if(CPACK_GENERATOR STREQUAL "External" AND NOT CPACK_OHM_GIT_CHECKOUT)
    message(FATAL_ERROR "ohm: the source tarball is made from a git checkout, with git "
        "(Debian package git), and ${CPACK_OHM_SOURCE_DIR} is none")
endif()

# Every file in the repacked packages and in the source tarball gets one
# time: the one in SOURCE_DATE_EPOCH if set, else the last commit's, else
# the one an unpacked source tarball records.
if(CPACK_POST_BUILD_SCRIPTS OR CPACK_GENERATOR STREQUAL "External")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(CPACK_OHM_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
    elseif(CPACK_OHM_GIT_CHECKOUT)
        execute_process(COMMAND "${CPACK_OHM_GIT}" log -1 --format=%ct
            WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
            OUTPUT_VARIABLE CPACK_OHM_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    elseif(EXISTS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch")
        file(STRINGS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch" CPACK_OHM_SOURCE_DATE_EPOCH
            REGEX "^[0-9]+$")
    else()
        message(FATAL_ERROR "ohm: no time for the packages: set SOURCE_DATE_EPOCH, or package "
            "a git checkout, with git (Debian package git), or an unpacked source tarball")
    endif()
endif()

# What repacking needs, on Linux.
if(CPACK_POST_BUILD_SCRIPTS AND NOT CPACK_GENERATOR STREQUAL "External")
    ohm_need_tool(CPACK_OHM_TAR tar tar)
    ohm_need_tool(CPACK_OHM_GZIP gzip gzip)
    ohm_need_tool(CPACK_OHM_OBJCOPY objcopy binutils)
    if(CPACK_GENERATOR STREQUAL "DEB")
        ohm_need_tool(CPACK_OHM_DPKG_DEB dpkg-deb dpkg)
        if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
            ohm_need_tool(CPACK_OHM_DPKG_SHLIBDEPS dpkg-shlibdeps dpkg-dev)
        endif()
        # CPack labels the package with the build machine's architecture;
        # a cross-built one is for the target's.
        if(CPACK_OHM_LIBRARY_ARCHITECTURE)
            ohm_need_tool(CPACK_OHM_DPKG_ARCHITECTURE dpkg-architecture dpkg-dev)
        endif()
    endif()
endif()
if(missing)
    list(JOIN missing ", " missing)
    message(FATAL_ERROR "ohm: cannot package without ${missing}")
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
    if(CPACK_OHM_LIBRARY_ARCHITECTURE)
        execute_process(COMMAND "${CPACK_OHM_DPKG_ARCHITECTURE}"
                --host-type ${CPACK_OHM_LIBRARY_ARCHITECTURE} --query DEB_HOST_ARCH
            OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
    if(NOT CPACK_PACKAGE_CONTACT MATCHES "<.+@.+>")
        message(STATUS "ohm: the Maintainer is \"${CPACK_PACKAGE_CONTACT}\", with no address, "
            "which lintian rejects; set OHM_PACKAGE_CONTACT to 'Name <address>'")
    endif()
endif()
