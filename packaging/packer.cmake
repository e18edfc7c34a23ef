# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack before it packs what it has installed (CPACK_PRE_BUILD_SCRIPTS)
# and after (CPACK_POST_BUILD_SCRIPTS): what CPack 3.25 leaves of the
# packer in the packages, as two packers' packages show, goes. The modes
# of the folders and of the .deb's members follow the packer's umask and
# a setgid folder above, and a .tar.gz names the packer as owner.

if(NOT DEFINED CPACK_PACKAGE_FILES)
    execute_process(COMMAND chmod -R u=rwX,go=rX,a-s "${CPACK_TEMPORARY_DIRECTORY}"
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
