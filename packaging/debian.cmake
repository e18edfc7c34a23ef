# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake on Linux: what Debian wants in every
# package, in the component "debian", which only the Debian package
# installs. The changelog is made from NEWS, the copyright file from
# LICENSE, so that neither can drift from its source. Made with CMake
# alone, so that configuring needs no packaging tool.

# Sets VARIABLE to midnight UTC of DATE (YYYY-MM-DD) as an RFC 5322 date,
# "Mon, 21 Dec 2026 00:00:00 +0000". string(TIMESTAMP) formats the time in
# SOURCE_DATE_EPOCH, so that is set, for a moment, to the day's seconds
# since 1970, counted from the civil date in the Gregorian calendar with
# years from March, so that a leap day comes last.
function(ohm_rfc_email_date variable date)
    if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "ohm: NEWS: ${date} is not a date as YYYY-MM-DD")
    endif()
    math(EXPR year "${CMAKE_MATCH_1}")
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR year_of_era "${year} % 400")
    math(EXPR days "${year} / 400 * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4
        - ${year_of_era} / 100 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
    # Put back as it was, unset where it was unset: an empty one would
    # reach every later check's compiler, and Clang 16 and later reject it.
    set(was_set OFF)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(was_set ON)
        set(saved "$ENV{SOURCE_DATE_EPOCH}")
    endif()
    math(EXPR seconds "${days} * 86400")
    set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
    string(TIMESTAMP formatted "%a, %d %b %Y %H:%M:%S +0000" UTC)
    if(was_set)
        set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    else()
        unset(ENV{SOURCE_DATE_EPOCH})
    endif()
    set(${variable} "${formatted}" PARENT_SCOPE)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS NEWS LICENSE)
# In NEWS, newest first, a line "ohm VERSION (YYYY-MM-DD)" begins each
# release and indented items follow. Debian's changelog has the same
# items, each release signed by the packager at midnight UTC of its day.
file(STRINGS NEWS ohm_news)
set(ohm_changelog "")
set(ohm_signature "")
foreach(line IN LISTS ohm_news)
    if(line MATCHES "^ohm ([^ ]+) \\(([0-9-]+)\\)$")
        if(ohm_changelog STREQUAL "" AND NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
            message(FATAL_ERROR "ohm: NEWS begins with ${CMAKE_MATCH_1}, not with ${PROJECT_VERSION}")
        endif()
        string(APPEND ohm_changelog "${ohm_signature}ohm (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
        ohm_rfc_email_date(ohm_release_date "${CMAKE_MATCH_2}")
        set(ohm_signature "\n -- ${OHM_PACKAGE_CONTACT}  ${ohm_release_date}\n\n")
    elseif(NOT line STREQUAL "")
        string(APPEND ohm_changelog "${line}\n")
    endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" ohm_changelog "${ohm_changelog}${ohm_signature}")
file(CONFIGURE OUTPUT changelog CONTENT "@ohm_changelog@" @ONLY)

# The copyright holders and the terms, from LICENSE.
file(READ LICENSE ohm_license)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)" ohm_license_match "${ohm_license}")
set(ohm_copyright_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" ohm_license_terms)
string(REPLACE "\n\n" "\n.\n" ohm_license_terms "${ohm_license_terms}")
string(REPLACE "\n" "\n " ohm_license_terms " ${ohm_license_terms}")
file(CONFIGURE OUTPUT copyright CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @ohm_copyright_holders@
License: MIT

License: MIT
@ohm_license_terms@
]] @ONLY)

add_custom_command(OUTPUT changelog.gz
    COMMAND ${OHM_GZIP} -9 --no-name --keep --force changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
    VERBATIM)
add_custom_target(ohm_debian_changelog ALL DEPENDS changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${CMAKE_CURRENT_BINARY_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# lintian takes a static PIE, of type ET_DYN with a dynamic section of its
# own, for a shared library; its overrides say otherwise.
if(ohm_link_static_pie)
    install(FILES packaging/ohm.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ohm
        COMPONENT debian EXCLUDE_FROM_ALL)
endif()
