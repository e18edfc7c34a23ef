# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack before it packs what it has installed (CPACK_PRE_BUILD_SCRIPTS)
# and after (CPACK_POST_BUILD_SCRIPTS): what CPack 3.25 leaves of the
# packer in the packages, as two packers' packages show, goes. The modes
# of the folders and of the .deb's members follow the packer's umask and
# a setgid folder above, the files' times their checkout's, a .tar.gz
# names the packer as owner, and a .zip lists its members as the file
# system does, with the packer's ids, in the packer's time zone.

if(NOT DEFINED CPACK_PACKAGE_FILES)
    execute_process(COMMAND chmod -R u=rwX,go=rX,a-s "${CPACK_TEMPORARY_DIRECTORY}"
        COMMAND_ERROR_IS_FATAL ANY)
    # rpmbuild and zip take the files' own times, which an older checkout
    # or build makes earlier than the last commit.
    execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec
        touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} {} +
        COMMAND_ERROR_IS_FATAL ANY)
elseif(CPACK_GENERATOR STREQUAL "DEB")
    # dpkg-deb gives the members mode 0644, and their times and the
    # compression stay.
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/rebuilt")
    file(REMOVE_RECURSE "${tree}")
    # The folders it unpacks into take a setgid bit from above, which
    # dpkg-deb refuses.
    execute_process(COMMAND dpkg-deb --raw-extract "${CPACK_PACKAGE_FILES}" "${tree}"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND chmod -R u=rwX,go=rX,a-s "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}"
        "${CPACK_PACKAGE_FILES}" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    # zip packs the same tree again: in name order, without the packer's
    # uid and gid (-X) or folders (-D), dated in UTC rather than the
    # packer's time zone, without what ZIPOPT or ZIP would add.
    string(REGEX REPLACE "([*?])" "[\\1]" top "${CPACK_TOPLEVEL_DIRECTORY}")
    file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
        "${top}/${CPACK_PACKAGE_FILE_NAME}/*")
    file(REMOVE "${CPACK_PACKAGE_FILES}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZIPOPT --unset=ZIP TZ=UTC0
            zip -X -D -9 -q "${CPACK_PACKAGE_FILES}" ${members}
        WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    # GNU tar packs the same tree again, owned by root, in name order,
    # without what TAR_OPTIONS or GZIP in the environment would add.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=TAR_OPTIONS --unset=GZIP
            tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
            --mtime=@$ENV{SOURCE_DATE_EPOCH} --directory=${CPACK_TOPLEVEL_DIRECTORY}
            ${CPACK_PACKAGE_FILE_NAME}
        COMMAND ${CMAKE_COMMAND} -E env --unset=GZIP gzip -9 --no-name
        OUTPUT_FILE "${CPACK_PACKAGE_FILES}" COMMAND_ERROR_IS_FATAL ANY)
endif()
