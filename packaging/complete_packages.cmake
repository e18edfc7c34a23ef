# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after each package it makes (CPACK_POST_BUILD_SCRIPTS):
# puts the package into the work folder (packaging/package_inputs.cmake)
# and, after the last generator, writes the source tarball there too and
# moves the packages into the package folder. Every tool was found and the
# time chosen there, and any failure ends the step with
# ohm_cannot_package, which leaves no package behind.

# With SOURCE_DATE_EPOCH exported, CPack gives every member that time
# itself. What CPack 3.25 leaves of the packer in its packages is the
# umask, in the modes of the folders and of the .deb's ar members, a
# setgid folder's bit on every folder below it, and, in the .tar.gz, the
# packer as owner. So the packages are repacked, every member with owner
# root and mode 0755 or 0644.
set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/repacked")
set(repacked "")
if(CPACK_OHM_REPRODUCIBLE)
    set(repacked ${CPACK_PACKAGE_FILES})
endif()
foreach(package IN LISTS repacked)
    get_filename_component(name "${package}" NAME)
    file(REMOVE_RECURSE "${unpacked}")
    if(package MATCHES "[.]deb$")
        # Unpacked, with its control files, with their times, and built
        # again by dpkg-deb, which makes root the owner, gives the ar
        # members mode 0644 and dates them to SOURCE_DATE_EPOCH. It refuses
        # a control folder with the setgid bit, which chmod, unless told,
        # leaves on folders.
        ohm_package_run("dpkg-deb --raw-extract ${name}"
            "${CPACK_OHM_DPKG_DEB}" --raw-extract "${package}" "${unpacked}")
        ohm_package_run("chmod in ${name}"
            "${CPACK_OHM_CHMOD}" -R u=rwX,go=rX,a-st "${unpacked}")
        ohm_package_run("dpkg-deb --build ${name}"
            "${CPACK_OHM_DPKG_DEB}" --root-owner-group -Zgzip -z9 --build "${unpacked}" "${package}")
    elseif(package MATCHES "[.]tar[.]gz$" AND CPACK_GENERATOR STREQUAL "TGZ")
        # Packed again by GNU tar, straight from the tree CPack has packed.
        execute_process(
            COMMAND "${CPACK_OHM_TAR}" --create --file=- --directory=${CPACK_TOPLEVEL_DIRECTORY}
                --sort=name --owner=0 --group=0 --numeric-owner
                --mtime=@${CPACK_OHM_SOURCE_DATE_EPOCH} --mode=u=rwX,go=rX,a-st
                ${CPACK_PACKAGE_FILE_NAME}
            COMMAND "${CPACK_OHM_GZIP}" -9 --no-name
            OUTPUT_FILE "${package}"
            RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
        if(NOT statuses STREQUAL "0;0")
            string(REPLACE ";" " | " statuses "${statuses}")
            ohm_one_line(errors "${errors}")
            ohm_cannot_package("tar | gzip of ${name} failed (exit statuses ${statuses}): ${errors}")
        endif()
    endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")

file(MAKE_DIRECTORY "${CPACK_OHM_WORK_FOLDER}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    # Not the External generator's record of what it packs.
    list(FIND CPACK_OHM_PACKAGE_NAMES "${name}" index)
    if(index LESS 0)
        continue()
    endif()
    file(COPY_FILE "${package}" "${CPACK_OHM_WORK_FOLDER}/${name}" RESULT status)
    if(NOT status EQUAL 0)
        ohm_cannot_package("cannot copy ${name} into ${CPACK_OHM_WORK_FOLDER}: ${status}")
    endif()
endforeach()
# CPack would then copy each package to CPACK_OUTPUT_FILE_PREFIX, one by
# one, in place; given the folder the package is in, it copies nothing.
set(CPACK_OUTPUT_FILE_PREFIX "${CPACK_TOPLEVEL_DIRECTORY}")

list(GET CPACK_OHM_GENERATORS -1 ohm_last_generator)
if(NOT CPACK_GENERATOR STREQUAL ohm_last_generator)
    return()
endif()
# A cpack -G with only some of the generators makes no complete set: its
# packages stay where they are made, and the package folder, emptied of
# the earlier ones, stays empty.
get_property(ohm_generators_run GLOBAL PROPERTY OHM_GENERATORS_RUN)
set(ohm_generators_not_run ${CPACK_OHM_GENERATORS})
list(REMOVE_ITEM ohm_generators_not_run ${ohm_generators_run})
if(ohm_generators_not_run)
    list(JOIN ohm_generators_run ";" ohm_generators_run)
    message(NOTICE "ohm: cpack -G ${ohm_generators_run}: the packages are made in "
        "${CPACK_OHM_WORK_FOLDER} and stay there: only a run of every generator moves "
        "packages into ${CPACK_OHM_PACKAGE_FOLDER}")
    return()
endif()
if(CPACK_OHM_REPRODUCIBLE AND NOT CPACK_GENERATOR STREQUAL "External")
    if(NOT CPACK_OHM_GIT_CHECKOUT)
        message(STATUS "ohm: no source tarball, ${CPACK_OHM_SOURCE_DIR} is no git checkout")
        list(REMOVE_ITEM CPACK_OHM_PACKAGE_NAMES "${CPACK_OHM_SOURCE_TARBALL}.tar.gz")
    else()
        set(ohm_source_tarball_folder "${CPACK_OHM_WORK_FOLDER}")
        include("${CPACK_OHM_SOURCE_DIR}/packaging/source_tarball.cmake")
    endif()
endif()

include("${CPACK_OHM_SOURCE_DIR}/packaging/checksums.cmake")
foreach(name IN LISTS CPACK_OHM_PACKAGE_NAMES)
    if(NOT EXISTS "${CPACK_OHM_WORK_FOLDER}/${name}")
        ohm_cannot_package("${name} was not made")
    endif()
endforeach()
# Recorded before they are moved, so that the next run removes whatever an
# interrupted move has left.
set(ohm_moved "")
if(EXISTS "${CPACK_OHM_MOVED_RECORD}")
    file(STRINGS "${CPACK_OHM_MOVED_RECORD}" ohm_moved)
endif()
foreach(name IN LISTS CPACK_OHM_PACKAGE_NAMES)
    list(APPEND ohm_moved "${CPACK_OHM_PACKAGE_FOLDER}/${name}")
endforeach()
list(REMOVE_DUPLICATES ohm_moved)
list(JOIN ohm_moved "\n" ohm_moved)
file(WRITE "${CPACK_OHM_MOVED_RECORD}" "${ohm_moved}\n")
# Where the package folder is missing or empty, the work folder takes its
# place, all packages at once: rename() replaces an empty folder. Else, or
# should the package folder be a symbolic link, which the rename would
# replace, they are moved one by one, each whole. On another file system,
# where no rename reaches, each is copied in under a name of the step's
# own first, and renamed there once all are copied.
set(ohm_moved_at_once OFF)
if(NOT IS_SYMLINK "${CPACK_OHM_PACKAGE_FOLDER}")
    get_filename_component(ohm_parent "${CPACK_OHM_PACKAGE_FOLDER}" DIRECTORY)
    file(MAKE_DIRECTORY "${ohm_parent}")
    file(RENAME "${CPACK_OHM_WORK_FOLDER}" "${CPACK_OHM_PACKAGE_FOLDER}" RESULT status)
    if(status EQUAL 0)
        set(ohm_moved_at_once ON)
    endif()
endif()
if(NOT ohm_moved_at_once)
    file(MAKE_DIRECTORY "${CPACK_OHM_PACKAGE_FOLDER}")
    set(ohm_copied "")
    foreach(name IN LISTS CPACK_OHM_PACKAGE_NAMES)
        file(RENAME "${CPACK_OHM_WORK_FOLDER}/${name}" "${CPACK_OHM_PACKAGE_FOLDER}/${name}"
            RESULT status)
        if(status EQUAL 0)
            continue()
        endif()
        file(COPY_FILE "${CPACK_OHM_WORK_FOLDER}/${name}"
            "${CPACK_OHM_PACKAGE_FOLDER}/${CPACK_OHM_COPYING_PREFIX}${name}" RESULT status)
        if(NOT status EQUAL 0)
            ohm_cannot_package("cannot copy ${name} into ${CPACK_OHM_PACKAGE_FOLDER}: ${status}")
        endif()
        list(APPEND ohm_copied "${name}")
    endforeach()
    foreach(name IN LISTS ohm_copied)
        file(RENAME "${CPACK_OHM_PACKAGE_FOLDER}/${CPACK_OHM_COPYING_PREFIX}${name}"
            "${CPACK_OHM_PACKAGE_FOLDER}/${name}" RESULT status)
        if(NOT status EQUAL 0)
            ohm_cannot_package("cannot rename ${CPACK_OHM_COPYING_PREFIX}${name} to ${name} in "
                "${CPACK_OHM_PACKAGE_FOLDER}: ${status}")
        endif()
    endforeach()
    file(REMOVE_RECURSE "${CPACK_OHM_WORK_FOLDER}")
endif()
foreach(name IN LISTS CPACK_OHM_PACKAGE_NAMES)
    message(NOTICE "ohm: ${CPACK_OHM_PACKAGE_FOLDER}/${name} made")
endforeach()
