# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by packaging/cpack.cmake before the Debian package: its
# changelog and copyright file, in the build folder, from NEWS and LICENSE.

# In NEWS, newest first, a line "ohm VERSION (YYYY-MM-DD)" begins each
# release and indented items follow. Debian's changelog has the same
# items, each release signed by the Maintainer at midnight UTC of its day.
file(STRINGS "${CPACK_OHM_SOURCE_DIR}/NEWS" ohm_news ENCODING UTF-8)
set(ohm_changelog "")
set(ohm_signature "")
set(ohm_epoch "$ENV{SOURCE_DATE_EPOCH}")
foreach(line IN LISTS ohm_news)
    if(line MATCHES "^ohm ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
        if(ohm_changelog STREQUAL "" AND NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
            message(FATAL_ERROR "NEWS begins with ${CMAKE_MATCH_1}, not with ${CPACK_PACKAGE_VERSION}")
        endif()
        string(APPEND ohm_changelog "${ohm_signature}ohm (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
        # The day's number since 1970-01-01, counted from 0000-03-01, so
        # that a leap day ends its year.
        set(year ${CMAKE_MATCH_2})
        math(EXPR month "(${CMAKE_MATCH_3} + 9) % 12")
        if(month GREATER_EQUAL 10)
            math(EXPR year "${year} - 1")
        endif()
        math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
            + (153 * ${month} + 2) / 5 + ${CMAKE_MATCH_4} - 1 - 719468")
        math(EXPR seconds "${days} * 86400")
        set(ENV{SOURCE_DATE_EPOCH} ${seconds})
        string(TIMESTAMP ohm_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
        set(ohm_signature "\n -- ${CPACK_PACKAGE_CONTACT}  ${ohm_date}\n\n")
    elseif(line MATCHES "^[^ ]")
        message(FATAL_ERROR "NEWS: '${line}' is no heading 'ohm VERSION (YYYY-MM-DD)', and "
            "only an item's lines, indented, follow one")
    elseif(NOT line STREQUAL "")
        string(APPEND ohm_changelog "${line}\n")
    endif()
endforeach()
set(ENV{SOURCE_DATE_EPOCH} "${ohm_epoch}")
string(REGEX REPLACE "\n\n$" "\n" ohm_changelog "${ohm_changelog}${ohm_signature}")
# Made anew, so that a link of either name is replaced, not written through.
file(REMOVE "${CPACK_OHM_BINARY_DIR}/changelog" "${CPACK_OHM_BINARY_DIR}/changelog.gz"
    "${CPACK_OHM_BINARY_DIR}/copyright")
file(WRITE "${CPACK_OHM_BINARY_DIR}/changelog" "${ohm_changelog}")
execute_process(COMMAND "${CPACK_OHM_GZIP}" -9 --no-name --force "${CPACK_OHM_BINARY_DIR}/changelog"
    COMMAND_ERROR_IS_FATAL ANY)

# The copyright holders and the terms, from LICENSE, in Debian's format.
file(READ "${CPACK_OHM_SOURCE_DIR}/LICENSE" ohm_license)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)" ohm_license_match "${ohm_license}")
set(ohm_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" ohm_license_terms)
string(REPLACE "\n\n" "\n.\n" ohm_license_terms "${ohm_license_terms}")
string(REPLACE "\n" "\n " ohm_license_terms " ${ohm_license_terms}")
file(WRITE "${CPACK_OHM_BINARY_DIR}/copyright" "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${ohm_copyright_holders}
License: MIT

License: MIT
${ohm_license_terms}
")
