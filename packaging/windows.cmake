# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake for MinGW-w64: the time in ohm.exe's PE
# header, and with it the header's checksum, is the time the packages
# carry instead of the time of the link. The GNU linker writes
# SOURCE_DATE_EPOCH there when it is set. Where the builder exports it,
# the linker reads it from the build's environment; otherwise it is set
# for the link alone, to the last commit's time or, in an unpacked source
# tarball, the time it records (.source-date-epoch). The builder's own
# linker launcher, if any, still runs.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(ohm_link_time "")
if(EXISTS "${PROJECT_SOURCE_DIR}/.git")
    find_package(Git QUIET)
    if(GIT_FOUND)
        # The repository of these sources, whatever a git hook's
        # environment names.
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -E env --unset=GIT_DIR --unset=GIT_WORK_TREE
                "${GIT_EXECUTABLE}" log -1 --format=%ct
            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
            OUTPUT_VARIABLE ohm_link_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
elseif(EXISTS "${PROJECT_SOURCE_DIR}/.source-date-epoch")
    file(STRINGS "${PROJECT_SOURCE_DIR}/.source-date-epoch" ohm_link_time REGEX "^[0-9]+$")
endif()
if(NOT ohm_link_time MATCHES "^[0-9]+$")
    message(STATUS "ohm: ohm.exe carries the time of its link: no commit to take one from")
    return()
endif()
get_target_property(ohm_builders_launcher ohm CXX_LINKER_LAUNCHER)
if(NOT ohm_builders_launcher)
    set(ohm_builders_launcher "")
endif()
set_property(TARGET ohm PROPERTY CXX_LINKER_LAUNCHER
    "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${ohm_link_time} ${ohm_builders_launcher})
