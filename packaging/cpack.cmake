# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Read by CPack before each package it makes (CPACK_PROJECT_CONFIG_FILE).

# SHA256SUMS stands for a whole set: before anything else of a package can
# fail, it goes, and only the External generator, run last, writes it again.
# package_source, whose configuration names the sources as the folder to
# pack (CPACK_INSTALLED_DIRECTORIES), makes the source tarball alone.
if(NOT CPACK_INSTALLED_DIRECTORIES)
    file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
endif()

# CPack 3.25 takes a [ or ] in a path for list brackets, and reads a path
# with a letter beyond ASCII only in a UTF-8 locale: either way it fails,
# without saying why.
set(ohm_locale "$ENV{LC_ALL}")
foreach(variable IN ITEMS LC_CTYPE LANG)
    if(ohm_locale STREQUAL "")
        set(ohm_locale "$ENV{${variable}}")
    endif()
endforeach()
foreach(folder IN ITEMS "${CPACK_OHM_BINARY_DIR}" "${CPACK_PACKAGE_DIRECTORY}")
    if(folder MATCHES "[][]")
        message(FATAL_ERROR "CPack cannot package in ${folder}: it takes [ and ] for list brackets")
    elseif(folder MATCHES "[^ -~]" AND NOT ohm_locale MATCHES "[Uu][Tt][Ff]-?8")
        message(FATAL_ERROR "CPack cannot read ${folder}, beyond ASCII, in the locale "
            "'${ohm_locale}': set LC_ALL=C.UTF-8")
    endif()
endforeach()

# Every member of every package carries the time of the last commit of
# these sources' own repository, or, in an unpacked source tarball, the
# time it records; elsewhere the time of packing.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP ohm_time "%s" UTC)
    if(EXISTS "${CPACK_OHM_SOURCE_DIR}/.git")
        execute_process(COMMAND git log -1 --format=%ct
            WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
            OUTPUT_VARIABLE ohm_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    elseif(EXISTS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch")
        file(STRINGS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch" ohm_time REGEX "^[0-9]+$")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${ohm_time}")
endif()

# The Debian package and the RPM take the dynamic program where there is
# one; Debian states the licence in its copyright file.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL ${CPACK_OHM_SYSTEM_PROGRAM} Unspecified debian)
    include("${CPACK_OHM_SOURCE_DIR}/packaging/debian-files.cmake")
    if(CPACK_OHM_NO_RPM)
        message(STATUS "No RPM among the packages: ${CPACK_OHM_NO_RPM}")
    endif()
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_COMPONENTS_ALL ${CPACK_OHM_SYSTEM_PROGRAM} Unspecified license)
elseif(CPACK_GENERATOR STREQUAL "External")
    # It writes the source tarball and SHA256SUMS itself; what CPack would
    # copy, a JSON file about the project, stays in the build folder.
    set(CPACK_OHM_PACKAGE_FOLDER "${CPACK_PACKAGE_DIRECTORY}")
    set(CPACK_PACKAGE_DIRECTORY "${CPACK_OHM_BINARY_DIR}")
else()
    # The archives: what cmake --install installs, and the licence.
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${CPACK_OHM_BINARY_DIR};ohm;ALL;/" "${CPACK_OHM_BINARY_DIR};ohm;license;/")
endif()
