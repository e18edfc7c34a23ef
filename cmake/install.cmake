# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Installed like a system tool: the program, its man page (compressed, as
# Debian expects) where man pages live, and the README. Each package takes
# the components its ecosystem wants (packaging/cpack.cmake): the dynamic
# twin, where there is one, only the Debian package and the RPM.

# On Windows a program's files sit side by side in its folder.
if(WIN32)
    set(CMAKE_INSTALL_BINDIR .)
endif()
include(GNUInstallDirs)
install(TARGETS ohm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
if(TARGET ohm_dynamic)
    install(TARGETS ohm_dynamic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT dynamic EXCLUDE_FROM_ALL)
endif()
if(WIN32)
    # As Notepad opens them: with CRLF line ends, and named .txt.
    foreach(document IN ITEMS README.md LICENSE)
        get_filename_component(name ${document} NAME_WE)
        file(READ ${document} text)
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE ${PROJECT_BINARY_DIR}/${name}.txt "${text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${document})
    endforeach()
    install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
    install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION . COMPONENT license EXCLUDE_FROM_ALL)
    return()
endif()
find_program(OHM_GZIP gzip REQUIRED)
configure_file(doc/ohm.1.in ohm.1 @ONLY)
add_custom_command(OUTPUT ohm.1.gz
    COMMAND ${OHM_GZIP} -9 --no-name --keep --force ohm.1
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ohm.1
    VERBATIM)
add_custom_target(ohm_man_page ALL DEPENDS ohm.1.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ohm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# No licence file in a plain install, which a distribution's recipe would
# have to remove again (Debian: extra-license-file): it marks the licence
# itself. The RPM, the .tar.gz and the .zip carry it where Fedora and Arch
# put it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME}
    COMPONENT license EXCLUDE_FROM_ALL)
