# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Installed like a system tool: the program, its man page (compressed, as
# Debian expects) where man pages live, the README and the licence. Each
# package takes the components its ecosystem wants (packaging/cpack.cmake):
# the dynamic twin, where there is one, only the Debian package and the RPM.

# On Windows a program's files sit side by side in its folder.
if(WIN32)
    set(CMAKE_INSTALL_BINDIR .)
    set(CMAKE_INSTALL_DOCDIR .)
endif()
include(GNUInstallDirs)
install(TARGETS ohm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
if(TARGET ohm_dynamic)
    install(TARGETS ohm_dynamic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT dynamic EXCLUDE_FROM_ALL)
endif()
if(NOT WIN32)
    find_program(OHM_GZIP gzip REQUIRED)
    configure_file(doc/ohm.1.in ohm.1 @ONLY)
    add_custom_command(OUTPUT ohm.1.gz
        COMMAND ${OHM_GZIP} -9 --no-name --keep --force ohm.1
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/ohm.1
        VERBATIM)
    add_custom_target(ohm_man_page ALL DEPENDS ohm.1.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ohm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian states the licence in its copyright file instead.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
