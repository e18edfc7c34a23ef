# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Installed like a system tool: the program, its man page (compressed, as
# Debian expects) where man pages live, the README and the licence.

include(GNUInstallDirs)
install(TARGETS ohm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
# The Debian package states the licence in its copyright file instead.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)

# Stripping (cmake --install --strip, and CPack) also drops .comment, the
# compiler versions that the static C and C++ libraries bring along, as
# Debian's dh_strip does. objcopy is needed only then.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            set(ohm_bindir [[${CMAKE_INSTALL_BINDIR}]])
            if(NOT IS_ABSOLUTE \"\${ohm_bindir}\")
                set(ohm_bindir \"\${CMAKE_INSTALL_PREFIX}/\${ohm_bindir}\")
            endif()
            if(NOT EXISTS [[${CMAKE_OBJCOPY}]])
                message(FATAL_ERROR \"ohm: objcopy not found (Debian package binutils), which --strip needs\")
            endif()
            execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --remove-section .comment
                \"\$ENV{DESTDIR}\${ohm_bindir}/$<TARGET_FILE_NAME:ohm>\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endif()

# CMake writes its install manifest into the build folder last. After an
# install as root (sudo cmake --install) the manifest there belongs to
# root, and every later install from that folder as its owner would fail
# to rewrite it; removing it first needs only the folder, which is theirs.
install(CODE "
    set(ohm_manifest install_manifest.txt)
    if(CMAKE_INSTALL_COMPONENT)
        set(ohm_manifest install_manifest_\${CMAKE_INSTALL_COMPONENT}.txt)
    endif()
    file(REMOVE \"${CMAKE_CURRENT_BINARY_DIR}/\${ohm_manifest}\")"
    ALL_COMPONENTS)
