# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Read by CPack before it makes each package (CPACK_PROJECT_CONFIG_FILE):
# what the packages are made with, settled before anything is written. It
# finds every tool the package step runs, chooses the Debian architecture
# and with it the names of the package files, makes sure git can read the
# checkout, notes whether the working tree has uncommitted changes, and
# chooses the time every member carries. A missing tool or a refusal is
# named in one line, and a step that fails, here or later, leaves no
# package file behind (ohm_cannot_package).

# The package folder (cpack -B, build/package in the preset) receives the
# packages and nothing else; CPack's work folder, _CPack_Packages, goes
# into the build folder instead. CPack copies each package from its work
# folder to CPACK_OUTPUT_FILE_PREFIX, which it otherwise takes from
# CPACK_PACKAGE_DIRECTORY.
set(CPACK_OUTPUT_FILE_PREFIX "${CPACK_PACKAGE_DIRECTORY}")
set(CPACK_PACKAGE_DIRECTORY "${CPACK_OHM_BINARY_DIR}")

# The package files this step writes, by their full paths; the Debian
# package's is known once its architecture is.
set(CPACK_OHM_SOURCE_TARBALL "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}")
string(TOLOWER "${CPACK_PACKAGE_NAME}" ohm_debian_name)
set(CPACK_OHM_PACKAGE_FILES "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_OHM_SOURCE_TARBALL}.tar.gz")
if(NOT CPACK_GENERATOR STREQUAL "External")
    list(APPEND CPACK_OHM_PACKAGE_FILES "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_PACKAGE_FILE_NAME}.tar.gz")
endif()

# Removes every package file this step writes, from this run or an earlier
# one, and the package CPack has made but not yet copied: the README's next
# command would install whatever is left.
function(ohm_remove_packages)
    set(files ${CPACK_OHM_PACKAGE_FILES} ${CPACK_PACKAGE_FILES})
    if(NOT CPACK_GENERATOR STREQUAL "External" AND NOT CPACK_DEBIAN_FILE_NAME)
        # Before its architecture is known, of any architecture.
        file(GLOB debian_packages
            "${CPACK_OUTPUT_FILE_PREFIX}/${ohm_debian_name}_${CPACK_PACKAGE_VERSION}_*.deb")
        list(APPEND files ${debian_packages})
    endif()
    if(files)
        file(REMOVE ${files})
    endif()
endfunction()

# Ends the package step, leaving no package file, with the reason, given
# in one or more pieces, in one line: the leading space keeps CMake from
# breaking it.
function(ohm_cannot_package)
    # By index, since a piece may hold a semicolon.
    set(reason "")
    math(EXPR last "${ARGC} - 1")
    foreach(piece RANGE ${last})
        string(APPEND reason "${ARGV${piece}}")
    endforeach()
    ohm_remove_packages()
    message(FATAL_ERROR " ohm: cannot package: ${reason}")
endfunction()

# Sets VARIABLE to what a tool said, on one line.
function(ohm_one_line variable said)
    string(STRIP "${said}" said)
    string(REGEX REPLACE "[\r\n]+" "; " said "${said}")
    set(${variable} "${said}" PARENT_SCOPE)
endfunction()

# Runs COMMAND...; if it fails, ends the package step, naming WHAT and what
# the command said on standard error.
function(ohm_package_run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("${what} failed (exit status ${status}): ${errors}")
    endif()
endfunction()

# On Linux the packages are repacked after CPack has made them (CPack's
# post-build script), and the source tarball is made with git, beside
# them or by package_source (CPack's External generator). Elsewhere
# CPack's packages are taken as they are, and nothing more is needed.
set(ohm_repacked OFF)
if(CPACK_POST_BUILD_SCRIPTS AND NOT CPACK_GENERATOR STREQUAL "External")
    set(ohm_repacked ON)
endif()
if(NOT ohm_repacked AND NOT CPACK_GENERATOR STREQUAL "External")
    return()
endif()

# Tools are looked for on the PATH only, as a shell finds them, and CPack's
# own look-ups go the same way: dpkg-deb, for one, runs tar from the PATH.
set(CMAKE_FIND_USE_CMAKE_SYSTEM_PATH OFF)
set(missing "")
# Sets VARIABLE to the full path of TOOL, or notes it, with the Debian
# package that has it, as missing.
macro(ohm_need_tool variable tool package)
    find_program(${variable} ${tool})
    if(NOT ${variable})
        list(APPEND missing "${tool} (Debian package ${package})")
    endif()
endmacro()

set(CPACK_OHM_GIT_CHECKOUT OFF)
if(EXISTS "${CPACK_OHM_SOURCE_DIR}/.git")
    set(CPACK_OHM_GIT_CHECKOUT ON)
    ohm_need_tool(CPACK_OHM_GIT git git)
elseif(CPACK_GENERATOR STREQUAL "External")
    ohm_cannot_package("the source tarball is made from a git checkout, "
        "and ${CPACK_OHM_SOURCE_DIR} is none")
endif()
ohm_need_tool(CPACK_OHM_GZIP gzip gzip)
if(ohm_repacked)
    # Installing with CPACK_STRIP_FILES runs the strip and objcopy the build
    # folder was configured with (cmake/install.cmake).
    foreach(tool IN ITEMS strip objcopy)
        string(TOUPPER "${tool}" variable)
        if(DEFINED CPACK_OHM_${variable} AND NOT EXISTS "${CPACK_OHM_${variable}}")
            list(APPEND missing "${tool} (Debian package ${CPACK_OHM_BINUTILS_PACKAGE})")
        endif()
    endforeach()
    ohm_need_tool(CPACK_OHM_TAR tar tar)
    ohm_need_tool(CPACK_OHM_DPKG_DEB dpkg-deb dpkg)
    ohm_need_tool(CPACK_OHM_CHMOD chmod coreutils)
    ohm_need_tool(CPACK_OHM_TOUCH touch coreutils)
    ohm_need_tool(CPACK_OHM_FIND find findutils)
    # A cross-built package is for the target's architecture, not for the
    # build machine's.
    if(CPACK_OHM_LIBRARY_ARCHITECTURE)
        ohm_need_tool(CPACK_OHM_DPKG_ARCHITECTURE dpkg-architecture dpkg-dev)
    else()
        ohm_need_tool(CPACK_OHM_DPKG dpkg dpkg)
    endif()
    # A dynamic program's dependencies are found by CPack with file and
    # dpkg-shlibdeps.
    if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
        ohm_need_tool(CPACK_OHM_FILE file file)
        ohm_need_tool(CPACK_OHM_DPKG_SHLIBDEPS dpkg-shlibdeps dpkg-dev)
        if(CPACK_OHM_LIBRARY_ARCHITECTURE)
            ohm_need_tool(CPACK_OHM_DPKG_QUERY dpkg-query dpkg)
        endif()
    endif()
endif()
if(missing)
    list(JOIN missing ", " missing)
    ohm_cannot_package("${missing} not found")
endif()

if(ohm_repacked)
    # Chosen here rather than by CPack, for the name of the Debian package.
    if(CPACK_OHM_LIBRARY_ARCHITECTURE)
        set(architecture_command "${CPACK_OHM_DPKG_ARCHITECTURE}"
            --host-type ${CPACK_OHM_LIBRARY_ARCHITECTURE} --query DEB_HOST_ARCH)
    else()
        set(architecture_command "${CPACK_OHM_DPKG}" --print-architecture)
    endif()
    execute_process(COMMAND ${architecture_command} RESULT_VARIABLE status
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_VARIABLE errors)
    if(NOT status EQUAL 0 OR NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE MATCHES "^[a-z0-9-]+$")
        list(JOIN architecture_command " " architecture_command)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("${architecture_command} names no Debian architecture "
            "(exit status ${status}): ${errors}")
    endif()
    # dpkg-shlibdeps names the packages that hold a dynamic program's
    # libraries, so a cross-built one needs the target's own installed, as
    # multiarch packages: the cross compiler's copies belong to no package
    # of the target.
    if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS AND CPACK_OHM_LIBRARY_ARCHITECTURE)
        set(architecture "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
        execute_process(COMMAND "${CPACK_OHM_DPKG_QUERY}" --show "--showformat=\${db:Status-Status}"
                "libc6:${architecture}" "libstdc++6:${architecture}"
            OUTPUT_VARIABLE installed ERROR_QUIET)
        if(NOT installed STREQUAL "installedinstalled")
            ohm_cannot_package("a dynamically linked ${architecture} program's dependencies are "
                "found only in ${architecture} packages, and libc6:${architecture} and "
                "libstdc++6:${architecture} are not both installed: dpkg --add-architecture "
                "${architecture} && apt-get update && apt-get install libc6:${architecture} "
                "libstdc++6:${architecture}")
        endif()
    endif()
    set(CPACK_DEBIAN_FILE_NAME
        "${ohm_debian_name}_${CPACK_PACKAGE_VERSION}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb")
    list(APPEND CPACK_OHM_PACKAGE_FILES "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_DEBIAN_FILE_NAME}")
    # The Debian package is made first: from here on, should CPack itself
    # fail, no package of an earlier run is left either.
    if(CPACK_GENERATOR STREQUAL "DEB")
        ohm_remove_packages()
    endif()
endif()

if(CPACK_OHM_GIT_CHECKOUT)
    # git refuses a checkout that another user owns, unless trusted; its
    # message is read untranslated.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C
            "${CPACK_OHM_GIT}" rev-parse --verify --quiet HEAD
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
    if(errors MATCHES "dubious ownership in repository at '([^']+)'")
        ohm_cannot_package("git refuses ${CMAKE_MATCH_1}, which another user owns: clone it "
            "yourself, or trust it with: git config --global --add safe.directory ${CMAKE_MATCH_1}")
    elseif(NOT status EQUAL 0)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("git finds no last commit in ${CPACK_OHM_SOURCE_DIR}: ${errors}")
    endif()
    # The source tarball holds the last commit; the other packages hold the
    # build, which is made from the working tree.
    execute_process(COMMAND "${CPACK_OHM_GIT}" --no-optional-locks status --porcelain
            --untracked-files=no
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
        OUTPUT_VARIABLE CPACK_OHM_UNCOMMITTED_CHANGES RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("git status failed (exit status ${status}): ${errors}")
    endif()
endif()

# The time every member of the packages carries: SOURCE_DATE_EPOCH if set,
# else the last commit's, else the one an unpacked source tarball records.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(CPACK_OHM_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(CPACK_OHM_GIT_CHECKOUT)
    execute_process(COMMAND "${CPACK_OHM_GIT}" log -1 --format=%ct
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
        OUTPUT_VARIABLE CPACK_OHM_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE)
elseif(EXISTS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch")
    file(STRINGS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch" CPACK_OHM_SOURCE_DATE_EPOCH
        REGEX "^[0-9]+$")
endif()
if(NOT CPACK_OHM_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    ohm_cannot_package("no time for the packages (\"${CPACK_OHM_SOURCE_DATE_EPOCH}\"): set "
        "SOURCE_DATE_EPOCH to seconds since 1970, or package a git checkout or an unpacked "
        "source tarball")
endif()

if(CPACK_GENERATOR STREQUAL "DEB")
    if(NOT CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
        # CPack notes that a package without dependencies has none, which is
        # right for a static program: of CPack's status messages, that is
        # the one that could show here, and it is not shown.
        set(CMAKE_MESSAGE_LOG_LEVEL NOTICE)
    endif()
    if(NOT CPACK_PACKAGE_CONTACT MATCHES "<.+@.+>")
        message(NOTICE "ohm: the Maintainer is \"${CPACK_PACKAGE_CONTACT}\", with no address, "
            "which lintian rejects; set OHM_PACKAGE_CONTACT to 'Name <address>'")
    endif()
endif()
