# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Read by CPack before each package it makes (CPACK_PROJECT_CONFIG_FILE).

# The Debian package and the RPM take the dynamic program where there is
# one, and Debian states the licence in its copyright file.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL ${CPACK_OHM_SYSTEM_PROGRAM} Unspecified debian)
elseif(CPACK_GENERATOR STREQUAL "RPM")
    set(CPACK_COMPONENTS_ALL ${CPACK_OHM_SYSTEM_PROGRAM} Unspecified license)
endif()

# git's own variables, set in a git hook, say, would point git at another
# repository than these sources'.
execute_process(COMMAND git rev-parse --local-env-vars OUTPUT_VARIABLE ohm_git_variables)
string(REGEX MATCHALL "[A-Z_]+" ohm_git_variables "${ohm_git_variables}")
foreach(variable IN LISTS ohm_git_variables)
    unset(ENV{${variable}})
endforeach()

# CPack's install would take cmake --install's mode from the packer's
# environment: ABS_SYMLINK, say, packs links into the build folder.
unset(ENV{CMAKE_INSTALL_MODE})

# rpmbuild reads the packer's ~/.rpmmacros, which may define every step
# of the build: %__os_install_post, say, rewrites the files.
if(CPACK_GENERATOR STREQUAL "RPM")
    set(ENV{HOME} /nonexistent)
endif()

# Every member of every package carries the time of the last commit, or,
# in an unpacked source tarball, the time it records.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    if(EXISTS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch")
        file(STRINGS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch" ohm_time REGEX "^[0-9]+$")
    else()
        execute_process(COMMAND git log -1 --format=%ct
            WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
            OUTPUT_VARIABLE ohm_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${ohm_time}")
endif()
