# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake on Linux: the Debian package, with
# ohm dynamically linked, its Depends from dpkg-shlibdeps, and the files
# Debian wants in every package, in the component "debian": the changelog,
# made from NEWS, and the copyright file, from LICENSE, so that neither
# can drift from its source.

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
    # CPack would name the build machine's architecture.
    execute_process(COMMAND dpkg-architecture --host-type ${CMAKE_LIBRARY_ARCHITECTURE}
            --query DEB_HOST_ARCH
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS NEWS LICENSE)
# In NEWS, newest first, a line "ohm VERSION (YYYY-MM-DD)" begins each
# release and indented items follow. Debian's changelog has the same
# items, each release signed by the Maintainer at midnight UTC of its day.
file(STRINGS NEWS ohm_news)
set(ohm_changelog "")
set(ohm_signature "")
foreach(line IN LISTS ohm_news)
    if(line MATCHES "^ohm ([^ ]+) \\(([0-9-]+)\\)$")
        if(ohm_changelog STREQUAL "" AND NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
            message(FATAL_ERROR "NEWS begins with ${CMAKE_MATCH_1}, not with ${PROJECT_VERSION}")
        endif()
        string(APPEND ohm_changelog "${ohm_signature}ohm (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
        execute_process(COMMAND date --utc --rfc-email --date=${CMAKE_MATCH_2}
            OUTPUT_VARIABLE ohm_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        set(ohm_signature "\n -- ${OHM_PACKAGE_CONTACT}  ${ohm_date}\n\n")
    elseif(NOT line STREQUAL "")
        string(APPEND ohm_changelog "${line}\n")
    endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" ohm_changelog "${ohm_changelog}${ohm_signature}")
file(CONFIGURE OUTPUT changelog CONTENT "@ohm_changelog@" @ONLY)

# The copyright holders and the terms, from LICENSE, in Debian's format.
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
