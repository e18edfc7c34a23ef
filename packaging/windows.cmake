# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake for MinGW-w64: one time for ohm.exe
# and its .zip, instead of the times of the packing. MinGW's strip, which
# the package step's install runs, writes the time into ohm.exe's PE
# header, and with it the header's checksum: SOURCE_DATE_EPOCH, if set,
# which packaging/package_inputs.cmake sets to this time, else the time of
# the strip. The .zip is made again from what CPack packs, every member
# dated to this time too (packaging/windows_zip.cmake). It is the
# builder's SOURCE_DATE_EPOCH if exported, else the last commit's, else,
# in an unpacked source tarball, the time it records (.source-date-epoch).

set(ohm_windows_time "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ohm_windows_time "$ENV{SOURCE_DATE_EPOCH}")
elseif(EXISTS "${PROJECT_SOURCE_DIR}/.git")
    find_package(Git QUIET)
    if(GIT_FOUND)
        # The repository of these sources, whatever a git hook's
        # environment names: without the variables git names as its own.
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --local-env-vars
            OUTPUT_VARIABLE ohm_git_variables ERROR_QUIET)
        string(REGEX MATCHALL "[A-Z_]+" ohm_git_variables "${ohm_git_variables}")
        list(TRANSFORM ohm_git_variables PREPEND --unset=)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env ${ohm_git_variables}
                "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE ohm_windows_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
elseif(EXISTS "${PROJECT_SOURCE_DIR}/.source-date-epoch")
    file(STRINGS "${PROJECT_SOURCE_DIR}/.source-date-epoch" ohm_windows_time REGEX "^[0-9]+$")
endif()
if(NOT ohm_windows_time MATCHES "^[0-9]+$")
    message(STATUS "ohm: ohm.exe and its .zip carry the time of the packing: "
        "no SOURCE_DATE_EPOCH and no commit to take one from")
    return()
endif()

set(CPACK_OHM_WINDOWS_TIME "${ohm_windows_time}")
# Before the step that takes the package from CPack's work folder.
list(PREPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/windows_zip.cmake)
