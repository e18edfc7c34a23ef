# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Read by CPack before each package it makes (CPACK_PROJECT_CONFIG_FILE).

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

# The package preset's step (CPACK_OHM_ALL_OR_NOTHING) makes the packages
# in a work folder; packaging/external.cmake, run last, moves them into
# the package folder. Two steps at once take turns. CPack run by hand
# leaves each package in the build folder, as it does by default, or
# where its -B says, and none where the step publishes.
if(CPACK_OHM_ALL_OR_NOTHING)
    set(CPACK_OHM_PACKAGE_FOLDER "${CPACK_PACKAGE_DIRECTORY}")
    set(CPACK_PACKAGE_DIRECTORY "${CPACK_OHM_BINARY_DIR}/package-work")
    get_property(ohm_started GLOBAL PROPERTY OHM_PACKAGE_STEP_STARTED)
    if(NOT ohm_started)
        set_property(GLOBAL PROPERTY OHM_PACKAGE_STEP_STARTED ON)
        file(LOCK "${CPACK_OHM_BINARY_DIR}/package.lock" GUARD PROCESS)
        include("${CPACK_OHM_SOURCE_DIR}/packaging/packages.cmake")
        ohm_remove_earlier_packages("${CPACK_OHM_PACKAGES_MADE}" "${CPACK_OHM_PACKAGE_FOLDER}")
        file(REMOVE_RECURSE "${CPACK_PACKAGE_DIRECTORY}")
    endif()
elseif(CPACK_PACKAGE_DIRECTORY STREQUAL CPACK_OHM_PACKAGE_STEP_FOLDER)
    message(STATUS "CPack by hand packages into ${CPACK_OHM_BINARY_DIR}: "
        "${CPACK_PACKAGE_DIRECTORY} is the package step's")
    set(CPACK_PACKAGE_DIRECTORY "${CPACK_OHM_BINARY_DIR}")
endif()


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
# of the build: %__os_install_post, say, rewrites the files. The other
# generators, which CPack runs in the same process, get the packer's home
# back: git reads the folders they trust from there.
get_property(ohm_home GLOBAL PROPERTY OHM_PACKER_HOME)
if(NOT ohm_home)
    set(ohm_home "$ENV{HOME}")
    set_property(GLOBAL PROPERTY OHM_PACKER_HOME "${ohm_home}")
endif()
if(CPACK_GENERATOR STREQUAL "RPM")
    set(ENV{HOME} /nonexistent)
else()
    set(ENV{HOME} "${ohm_home}")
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
