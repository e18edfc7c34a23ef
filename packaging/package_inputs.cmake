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

# The packages are made in a work folder of the build folder, beside
# CPack's own, _CPack_Packages, and moved into the package folder (cpack
# -B, build/package in the preset) together, once every one is complete
# (packaging/complete_packages.cmake): an interrupt, a full disk or a
# failure at any step leaves none there, complete or not.
set(CPACK_OHM_PACKAGE_FOLDER "${CPACK_PACKAGE_DIRECTORY}")
set(CPACK_PACKAGE_DIRECTORY "${CPACK_OHM_BINARY_DIR}")
set(CPACK_OHM_WORK_FOLDER "${CPACK_OHM_BINARY_DIR}/package-work")
# Every package file that a run from this build folder has moved into a
# package folder, by its path, so that a run removes them even when it
# would name them otherwise (a Debian package of another architecture,
# say).
set(CPACK_OHM_MOVED_RECORD "${CPACK_OHM_BINARY_DIR}/packages-moved.txt")
# A package copied into the package folder from another file system
# carries this before its name until it is whole
# (packaging/complete_packages.cmake).
set(CPACK_OHM_COPYING_PREFIX ".ohm-copying-")

# The package files this step makes, by name: one for each generator, and
# the source tarball. The Debian package's is known once its architecture
# is.
set(CPACK_OHM_SOURCE_TARBALL "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}")
string(TOLOWER "${CPACK_PACKAGE_NAME}" ohm_debian_name)
set(CPACK_OHM_PACKAGE_NAMES "")
if(CPACK_GENERATOR STREQUAL "External")
    set(CPACK_OHM_GENERATORS External)
endif()
foreach(generator IN LISTS CPACK_OHM_GENERATORS)
    if(generator STREQUAL "TGZ")
        list(APPEND CPACK_OHM_PACKAGE_NAMES "${CPACK_PACKAGE_FILE_NAME}.tar.gz")
    elseif(generator STREQUAL "ZIP")
        list(APPEND CPACK_OHM_PACKAGE_NAMES "${CPACK_PACKAGE_FILE_NAME}.zip")
    elseif(generator STREQUAL "RPM")
        list(APPEND CPACK_OHM_PACKAGE_NAMES "${CPACK_RPM_FILE_NAME}")
    endif()
endforeach()
# With their checksums (packaging/checksums.cmake).
list(APPEND CPACK_OHM_PACKAGE_NAMES SHA256SUMS)

# Removes from the package folder the package files this run names and
# those that runs from this build folder moved there, and the work folder:
# the README's next command would install whatever is left.
function(ohm_remove_packages)
    set(files "")
    foreach(name IN LISTS CPACK_OHM_PACKAGE_NAMES)
        list(APPEND files "${CPACK_OHM_PACKAGE_FOLDER}/${name}"
            "${CPACK_OHM_PACKAGE_FOLDER}/${CPACK_OHM_COPYING_PREFIX}${name}")
    endforeach()
    set(moved "")
    if(EXISTS "${CPACK_OHM_MOVED_RECORD}")
        file(STRINGS "${CPACK_OHM_MOVED_RECORD}" moved)
    endif()
    foreach(file IN LISTS moved)
        get_filename_component(folder "${file}" DIRECTORY)
        if(folder STREQUAL CPACK_OHM_PACKAGE_FOLDER)
            list(APPEND files "${file}")
        endif()
    endforeach()
    file(REMOVE ${files})
    file(REMOVE_RECURSE "${CPACK_OHM_WORK_FOLDER}")
    # file(REMOVE) says nothing of a file it could not remove.
    set(left "")
    foreach(file IN LISTS files)
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            list(APPEND left "${file}")
        endif()
    endforeach()
    set(ohm_packages_left "${left}" PARENT_SCOPE)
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

# Sets VARIABLE to what a tool said, on one line, and never to nothing.
function(ohm_one_line variable said)
    string(STRIP "${said}" said)
    string(REGEX REPLACE "[\r\n]+" "; " said "${said}")
    if(said STREQUAL "")
        set(said "it said nothing")
    endif()
    set(${variable} "${said}" PARENT_SCOPE)
endfunction()

# Runs COMMAND...; if it fails, ends the package step, naming WHAT and what
# the command said on standard error.
function(ohm_package_run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("${what} failed (exit status ${status}): ${errors}")
    endif()
endfunction()

# The first of this cpack's runs, one for each generator, starts afresh.
get_property(ohm_started GLOBAL PROPERTY OHM_PACKAGES_STARTED SET)
if(NOT ohm_started)
    set_property(GLOBAL PROPERTY OHM_PACKAGES_STARTED ON)
    if(IS_SYMLINK "${CPACK_OHM_PACKAGE_FOLDER}" AND NOT EXISTS "${CPACK_OHM_PACKAGE_FOLDER}")
        file(READ_SYMLINK "${CPACK_OHM_PACKAGE_FOLDER}" ohm_link_target)
        ohm_cannot_package("${CPACK_OHM_PACKAGE_FOLDER} is a symbolic link to "
            "${ohm_link_target}, which does not exist")
    endif()
    ohm_remove_packages()
    # Else they would stay beside this run's, or fail its move only once
    # every package is made.
    if(ohm_packages_left)
        list(REMOVE_DUPLICATES ohm_packages_left)
        list(JOIN ohm_packages_left ", " ohm_packages_left)
        ohm_cannot_package("cannot remove the earlier packages, which are not this run's: "
            "${ohm_packages_left}; make ${CPACK_OHM_PACKAGE_FOLDER} writable, or remove them")
    endif()
endif()
# Which generators this cpack has run, for a cpack -G with only some of
# them (packaging/complete_packages.cmake).
set_property(GLOBAL APPEND PROPERTY OHM_GENERATORS_RUN "${CPACK_GENERATOR}")

# MinGW's strip, which the install runs, dates ohm.exe's PE header anew:
# to SOURCE_DATE_EPOCH, if set, the time the link gave it too
# (packaging/windows.cmake).
if(CPACK_OHM_WINDOWS_TIME)
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_OHM_WINDOWS_TIME}")
endif()

# On Linux the source tarball is made with git, beside the packages or by
# package_source (CPack's External generator), and the packages carry its
# time. Elsewhere CPack's packages are taken as they are.
if(NOT CPACK_OHM_REPRODUCIBLE AND NOT CPACK_GENERATOR STREQUAL "External")
    return()
endif()
list(APPEND CPACK_OHM_PACKAGE_NAMES "${CPACK_OHM_SOURCE_TARBALL}.tar.gz")

# Tools are looked for on the PATH only, as a shell finds them, and CPack's
# own look-ups go the same way.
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

# A checkout is a .git beside the sources: a folder, or a file in a
# worktree; one git cannot read is git's to name.
set(CPACK_OHM_GIT_CHECKOUT OFF)
if(EXISTS "${CPACK_OHM_SOURCE_DIR}/.git" OR IS_SYMLINK "${CPACK_OHM_SOURCE_DIR}/.git")
    set(CPACK_OHM_GIT_CHECKOUT ON)
    ohm_need_tool(CPACK_OHM_GIT git git)
elseif(CPACK_GENERATOR STREQUAL "External")
    ohm_cannot_package("the source tarball is made from a git checkout, "
        "and ${CPACK_OHM_SOURCE_DIR} has no .git")
endif()
ohm_need_tool(CPACK_OHM_GZIP gzip gzip)
if(NOT CPACK_GENERATOR STREQUAL "External")
    # Installing with CPACK_STRIP_FILES runs the strip and objcopy the build
    # folder was configured with (cmake/install.cmake).
    foreach(tool IN ITEMS strip objcopy)
        string(TOUPPER "${tool}" variable)
        if(DEFINED CPACK_OHM_${variable} AND NOT EXISTS "${CPACK_OHM_${variable}}")
            list(APPEND missing "${tool} (Debian package ${CPACK_OHM_BINUTILS_PACKAGE})")
        endif()
    endforeach()
    # CPack leaves the packer's umask and user in the packages, which are
    # repacked with these (packaging/complete_packages.cmake).
    ohm_need_tool(CPACK_OHM_TAR tar tar)
    ohm_need_tool(CPACK_OHM_DPKG_DEB dpkg-deb dpkg)
    ohm_need_tool(CPACK_OHM_CHMOD chmod coreutils)
    # The RPM's files are dated with touch (packaging/rpm_staging.cmake).
    if(CPACK_GENERATOR STREQUAL "RPM")
        ohm_need_tool(CPACK_OHM_RPMBUILD rpmbuild rpm)
        ohm_need_tool(CPACK_OHM_TOUCH touch coreutils)
    endif()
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

# What the packer's environment would change in the packages: git's own
# variables (GIT_DIR, set in git hooks, points git at another repository),
# and the options of gzip and tar.
foreach(variable IN ITEMS GZIP TAR_OPTIONS)
    unset(ENV{${variable}})
endforeach()
if(CPACK_OHM_GIT_CHECKOUT)
    execute_process(COMMAND "${CPACK_OHM_GIT}" rev-parse --local-env-vars
        OUTPUT_VARIABLE ohm_git_variables RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("git rev-parse --local-env-vars failed (exit status ${status}): ${errors}")
    endif()
    string(REGEX MATCHALL "[A-Z_]+" ohm_git_variables "${ohm_git_variables}")
    foreach(variable IN LISTS ohm_git_variables)
        unset(ENV{${variable}})
    endforeach()
endif()

if(NOT CPACK_GENERATOR STREQUAL "External")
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
    list(APPEND CPACK_OHM_PACKAGE_NAMES "${CPACK_DEBIAN_FILE_NAME}")
endif()

# Runs git on the checkout alone: should git not read its .git, it looks
# no further up for another repository. Its messages are read
# untranslated, and the system's attributes are not read at all.
get_filename_component(ohm_around_checkout "${CPACK_OHM_SOURCE_DIR}" DIRECTORY)
set(CPACK_OHM_GIT_COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C GIT_ATTR_NOSYSTEM=1
    "GIT_CEILING_DIRECTORIES=${ohm_around_checkout}" "${CPACK_OHM_GIT}")
# Sets VARIABLE to what the git command ARGS... prints, or, should it fail,
# ends the package step, saying why.
function(ohm_git variable)
    execute_process(COMMAND ${CPACK_OHM_GIT_COMMAND} ${ARGN}
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
        OUTPUT_VARIABLE said OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status ERROR_VARIABLE errors)
    # git refuses a checkout that another user owns, unless trusted.
    if(errors MATCHES "dubious ownership in repository at '([^']+)'")
        ohm_cannot_package("git refuses ${CMAKE_MATCH_1}, which another user owns: clone it "
            "yourself, or trust it with: git config --global --add safe.directory ${CMAKE_MATCH_1}")
    elseif(NOT status EQUAL 0)
        list(JOIN ARGN " " command)
        ohm_one_line(errors "${errors}")
        ohm_cannot_package("git ${command} in ${CPACK_OHM_SOURCE_DIR} failed "
            "(exit status ${status}): ${errors}")
    endif()
    set(${variable} "${said}" PARENT_SCOPE)
endfunction()

if(CPACK_OHM_GIT_CHECKOUT)
    # The time of the last commit, and whether there is one at all.
    ohm_git(ohm_commit_time log -1 --format=%ct)
    # The source tarball holds the last commit; the other packages hold the
    # build, which is made from the working tree.
    ohm_git(CPACK_OHM_UNCOMMITTED_CHANGES --no-optional-locks status --porcelain
        --untracked-files=no)
endif()

# The time every member of the packages carries: SOURCE_DATE_EPOCH if set,
# else the last commit's, else the one an unpacked source tarball records.
# Exported, CPack gives it to every member of its packages.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(CPACK_OHM_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
elseif(CPACK_OHM_GIT_CHECKOUT)
    set(CPACK_OHM_SOURCE_DATE_EPOCH "${ohm_commit_time}")
elseif(EXISTS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch")
    file(STRINGS "${CPACK_OHM_SOURCE_DIR}/.source-date-epoch" CPACK_OHM_SOURCE_DATE_EPOCH
        REGEX "^[0-9]+$")
endif()
if(NOT CPACK_OHM_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    ohm_cannot_package("no time for the packages (\"${CPACK_OHM_SOURCE_DATE_EPOCH}\"): set "
        "SOURCE_DATE_EPOCH to seconds since 1970, or package a git checkout or an unpacked "
        "source tarball")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_OHM_SOURCE_DATE_EPOCH}")

# CPack's RPM generator notes which rpmbuild recipe it generated; of its
# messages, that is the one that shows when all goes well, and it is not
# shown.
if(CPACK_GENERATOR STREQUAL "RPM")
    set(CMAKE_MESSAGE_LOG_LEVEL WARNING)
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
