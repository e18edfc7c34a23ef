# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Installed like a system tool: the program, its man page (compressed, as
# Debian expects) where man pages live, the README and the licence. What
# an install puts outside a staging folder, uninstall.cmake in the build
# folder removes again.

include(GNUInstallDirs)
# The folders the rules below and the Debian files install into; only
# those an install creates are recorded.
set(ohm_install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DOCDIR})
if(NOT WIN32)
    list(APPEND ohm_install_folders ${CMAKE_INSTALL_MANDIR}/man1
        ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
endif()

# CMake's install manifest cannot tell what to uninstall: every install
# from the build folder rewrites it, a staging install (DESTDIR, as for a
# package) too, with the staged files' paths less DESTDIR, which are where
# an installed package keeps its own. So every install outside a staging
# folder adds what it installed to installed_files.txt, the files and the
# folders it had to create, and uninstall.cmake removes that. CPack's
# installs into its work folder add nothing. Which folders are missing is
# noted here, before the first file is installed; the rest comes after
# every other install rule of the project.
set(ohm_installed_files "${CMAKE_CURRENT_BINARY_DIR}/installed_files.txt")
string(CONFIGURE [=[
    get_property(ohm_role GLOBAL PROPERTY CMAKE_ROLE)
    set(ohm_recorded OFF)
    if("$ENV{DESTDIR}" STREQUAL "" AND NOT ohm_role STREQUAL "CPACK")
        set(ohm_recorded ON)
    endif()
    set(ohm_missing_folders "")
    set(ohm_folders [[@ohm_install_folders@]])
    foreach(ohm_folder IN LISTS ohm_folders)
        if(NOT IS_ABSOLUTE "${ohm_folder}")
            set(ohm_folder "${CMAKE_INSTALL_PREFIX}/${ohm_folder}")
        endif()
        while(ohm_recorded AND NOT EXISTS "${ohm_folder}")
            list(APPEND ohm_missing_folders "${ohm_folder}")
            get_filename_component(ohm_parent "${ohm_folder}" DIRECTORY)
            if(ohm_parent STREQUAL ohm_folder)
                break()
            endif()
            set(ohm_folder "${ohm_parent}")
        endwhile()
    endforeach()
]=] ohm_code @ONLY)
install(CODE "${ohm_code}" ALL_COMPONENTS)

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

# The Debian package with the toolchain's strip and objcopy, for messages
# that name it.
set(ohm_binutils_package binutils)
if(CMAKE_CROSSCOMPILING AND MINGW)
    set(ohm_binutils_package binutils-mingw-w64)
elseif(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    string(REPLACE "_" "-" ohm_binutils_package "binutils-${CMAKE_LIBRARY_ARCHITECTURE}")
endif()

# Stripping (cmake --install --strip, and CPack) also drops .comment, the
# compiler versions that the static C and C++ libraries bring along, as
# Debian's dh_strip does. strip and objcopy are needed only then; CMake
# runs strip without a word if it is missing, so that is checked here too.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    string(CONFIGURE [=[
        if(CMAKE_INSTALL_DO_STRIP)
            foreach(ohm_tool IN ITEMS "strip=@CMAKE_STRIP@" "objcopy=@CMAKE_OBJCOPY@")
                string(REGEX REPLACE "=.*" "" ohm_name "${ohm_tool}")
                string(REGEX REPLACE "^[^=]*=" "" ohm_tool "${ohm_tool}")
                if(NOT EXISTS "${ohm_tool}")
                    message(FATAL_ERROR " ohm: cannot install: ${ohm_name} not found (Debian package @ohm_binutils_package@), which --strip needs")
                endif()
            endforeach()
            set(ohm_bindir [[@CMAKE_INSTALL_BINDIR@]])
            if(NOT IS_ABSOLUTE "${ohm_bindir}")
                set(ohm_bindir "${CMAKE_INSTALL_PREFIX}/${ohm_bindir}")
            endif()
            execute_process(COMMAND [[@CMAKE_OBJCOPY@]] --remove-section .comment
                "$ENV{DESTDIR}${ohm_bindir}/$<TARGET_FILE_NAME:ohm>"
                RESULT_VARIABLE ohm_status ERROR_VARIABLE ohm_errors)
            if(NOT ohm_status EQUAL 0)
                string(STRIP "${ohm_errors}" ohm_errors)
                string(REGEX REPLACE "[\r\n]+" "; " ohm_errors "${ohm_errors}")
                message(FATAL_ERROR " ohm: cannot install: objcopy --remove-section .comment failed (exit status ${ohm_status}): ${ohm_errors}")
            endif()
        endif()
    ]=] ohm_code @ONLY)
    install(CODE "${ohm_code}")
endif()

# Added after every other install rule of the project: the record of what
# was installed, above, and the removal of CMake's manifest.
function(ohm_install_record)
    string(CONFIGURE [=[
        if(ohm_recorded)
            set(ohm_installed "")
            if(EXISTS [[@ohm_installed_files@]])
                file(STRINGS [[@ohm_installed_files@]] ohm_installed)
            endif()
            list(APPEND ohm_installed ${CMAKE_INSTALL_MANIFEST_FILES})
            foreach(ohm_folder IN LISTS ohm_missing_folders)
                if(IS_DIRECTORY "${ohm_folder}")
                    list(APPEND ohm_installed "${ohm_folder}/")
                endif()
            endforeach()
            list(REMOVE_DUPLICATES ohm_installed)
            list(JOIN ohm_installed "\n" ohm_installed)
            # Rewritten, not changed in place: after sudo it belongs to root.
            file(REMOVE [[@ohm_installed_files@]])
            file(WRITE [[@ohm_installed_files@]] "${ohm_installed}\n")
        endif()
        # CMake writes its install manifest into the build folder last.
        # After an install as root (sudo cmake --install) the manifest
        # there belongs to root, and every later install from that folder
        # as its owner would fail to rewrite it; removing it first needs
        # only the folder, which is theirs.
        set(ohm_manifest install_manifest.txt)
        if(CMAKE_INSTALL_COMPONENT)
            set(ohm_manifest install_manifest_${CMAKE_INSTALL_COMPONENT}.txt)
        endif()
        file(REMOVE "@CMAKE_CURRENT_BINARY_DIR@/${ohm_manifest}")
    ]=] ohm_code @ONLY)
    install(CODE "${ohm_code}" ALL_COMPONENTS)
endfunction()
cmake_language(DEFER CALL ohm_install_record)

file(CONFIGURE OUTPUT uninstall.cmake @ONLY CONTENT [[
# Removes what was installed from @CMAKE_CURRENT_BINARY_DIR@ outside a
# staging folder, as installed_files.txt lists it: the files, and then the
# folders the installs created, where they are left empty. Made by
# cmake/install.cmake.
#     sudo cmake -P @CMAKE_CURRENT_BINARY_DIR@/uninstall.cmake
set(installed_files "@ohm_installed_files@")
if(NOT EXISTS "${installed_files}")
    message(STATUS "ohm: nothing to uninstall: nothing has been installed from "
        "@CMAKE_CURRENT_BINARY_DIR@ but into a staging folder")
    return()
endif()
file(STRINGS "${installed_files}" paths)
set(folders "")
foreach(path IN LISTS paths)
    if(path MATCHES "/$")
        list(APPEND folders "${path}")
    elseif(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(STATUS "Removing: ${path}")
        file(REMOVE "${path}")
    else()
        message(STATUS "Already gone: ${path}")
    endif()
endforeach()
# A folder comes after the folders in it.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
    file(GLOB left "${folder}*")
    if(IS_DIRECTORY "${folder}" AND NOT left)
        message(STATUS "Removing: ${folder}")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
file(REMOVE "${installed_files}")
]])
