# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Writes the source tarball ohm-<version>.tar.gz: every file of the last
# commit, and the time the packages carry, recorded in .source-date-epoch
# for builds from the tarball, which is no git checkout. Included by
# complete_packages.cmake, which sets ohm_source_tarball_folder to the
# work folder, and run by CPack's External generator for package_source,
# so that both make the same tarball. packaging/package_inputs.cmake has
# found git, gzip and the time.

if(NOT DEFINED ohm_source_tarball_folder)
    set(ohm_source_tarball_folder "${CPACK_TOPLEVEL_DIRECTORY}")
endif()
set(ohm_source_tarball "${ohm_source_tarball_folder}/${CPACK_OHM_SOURCE_TARBALL}.tar.gz")
set(ohm_recorded_time "${CPACK_TOPLEVEL_DIRECTORY}/.source-date-epoch")
file(WRITE "${ohm_recorded_time}" "# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# The time the packages carry (SOURCE_DATE_EPOCH), for builds from this tarball.
${CPACK_OHM_SOURCE_DATE_EPOCH}
")
# git archive gives every member the time of the commit and owner root.
# What the packager's git configuration could change is pinned: the line
# ends (the repository's .gitattributes asks for LF, and its own
# attributes are all that count, not the packager's or the system's), the
# umask behind the modes, 0644 or 0755, and the compressor, which is the
# gzip the other packages are made with rather than whichever
# tar.tar.gz.command names. The system's attributes are not read either.
execute_process(
    COMMAND ${CPACK_OHM_GIT_COMMAND} -c core.autocrlf=false -c core.eol=lf -c core.attributesFile=/dev/null
        -c tar.umask=0022 archive --format=tar --prefix=${CPACK_OHM_SOURCE_TARBALL}/
        --add-file=${ohm_recorded_time} HEAD
    COMMAND "${CPACK_OHM_GZIP}" -9 --no-name
    WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}"
    OUTPUT_FILE "${ohm_source_tarball}"
    RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
if(NOT statuses STREQUAL "0;0")
    string(REPLACE ";" " | " statuses "${statuses}")
    ohm_one_line(errors "${errors}")
    ohm_cannot_package("git archive | gzip of the source tarball failed "
        "(exit statuses ${statuses}): ${errors}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${ohm_source_tarball}")
if(CPACK_OHM_UNCOMMITTED_CHANGES AND CPACK_GENERATOR STREQUAL "External")
    message(NOTICE "ohm: the working tree has uncommitted changes: the source tarball holds "
        "the last commit without them")
elseif(CPACK_OHM_UNCOMMITTED_CHANGES)
    message(NOTICE "ohm: the working tree has uncommitted changes: the source tarball holds "
        "the last commit without them, the other packages hold the build with them")
endif()
