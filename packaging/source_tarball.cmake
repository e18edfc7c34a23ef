# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Writes the source tarball ohm-<version>.tar.gz into CPACK_PACKAGE_DIRECTORY:
# every file of the last commit, and the time the packages carry, recorded
# in .source-date-epoch for builds from the tarball, which is no git
# checkout. Included by reproducible_packages.cmake beside the packages,
# and run by CPack's External generator for package_source, so that both
# make the same tarball. packaging/package_checks.cmake has found git and
# the time.

set(ohm_source_tarball "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}")
set(ohm_recorded_time "${CPACK_TOPLEVEL_DIRECTORY}/.source-date-epoch")
file(WRITE "${ohm_recorded_time}" "# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# The time the packages carry (SOURCE_DATE_EPOCH), for builds from this tarball.
${CPACK_OHM_SOURCE_DATE_EPOCH}
")
# git archive gives every member the time of the commit, owner root and, with
# this umask whatever the user's git configuration, mode 0644 or 0755.
execute_process(
    COMMAND "${CPACK_OHM_GIT}" -c tar.umask=0022 archive --format=tar.gz -9
        --prefix=${ohm_source_tarball}/ --add-file=${ohm_recorded_time}
        --output=${CPACK_PACKAGE_DIRECTORY}/${ohm_source_tarball}.tar.gz HEAD
    WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
    COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${CPACK_PACKAGE_DIRECTORY}/${ohm_source_tarball}.tar.gz")
