# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack's External generator: the source tarball.
set(ohm_tarball "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz")
message(STATUS "tmp ${CPACK_TEMPORARY_DIRECTORY} top ${CPACK_TOPLEVEL_DIRECTORY} out ${CPACK_OUTPUT_FILE_PREFIX} pkgdir ${CPACK_PACKAGE_DIRECTORY}")
file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
execute_process(
    COMMAND git archive --format=tar.gz --prefix=${CPACK_SOURCE_PACKAGE_FILE_NAME}/ -o "${ohm_tarball}" HEAD
    WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${ohm_tarball}")
