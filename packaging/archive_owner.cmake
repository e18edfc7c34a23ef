# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after each package (CPACK_POST_BUILD_SCRIPTS). CPack 3.25
# gives every member of a .tar.gz the packer as its owner, which two
# packers' archives show: GNU tar packs the same tree again, owned by
# root, in name order, dated SOURCE_DATE_EPOCH, without what TAR_OPTIONS
# or GZIP in the packer's environment would add.

if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=TAR_OPTIONS --unset=GZIP
        tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
        --mtime=@$ENV{SOURCE_DATE_EPOCH} --directory=${CPACK_TOPLEVEL_DIRECTORY}
        ${CPACK_PACKAGE_FILE_NAME}
    COMMAND ${CMAKE_COMMAND} -E env --unset=GZIP gzip -9 --no-name
    OUTPUT_FILE "${CPACK_PACKAGE_FILES}" COMMAND_ERROR_IS_FATAL ANY)
