# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Installed like a system tool: the program, its man page (compressed, as
# Debian expects) where man pages live, the README and the licence. What
# an install puts outside a staging folder, uninstall.cmake in the build
# folder (from cmake/uninstall.cmake.in) removes again.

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
# folder notes, before its first file, its prefix in installed_prefixes.txt,
# and which of the folders above it is about to create: an install that
# fails halfway is recorded too. Which files it installs the uninstall asks
# the install rules themselves, by a staging install of its own. CPack's
# installs into its work folder note nothing.
#
# A line of the record, the newest install's first, holds, each ended by a
# tab: ON if the install stripped the program, the component it installed
# (empty for all), how many folders from the prefix upwards it created, the
# folders under the prefix it created, deepest first; and last the prefix.
# A prefix holding a newline or a tab could not be told from the next field
# or line, so a control character in it is refused, and a component name
# the uninstall could not read back too. A relative prefix would name
# another folder for an uninstall run elsewhere, and a backslash CMake
# takes for a separator: both are refused as well. Installs from one build
# folder at once take turns through the lock, which configuring makes, so
# that it belongs to the build folder's owner and an install with sudo and
# one without can both take it.
set(ohm_installed_prefixes "${CMAKE_CURRENT_BINARY_DIR}/installed_prefixes.txt")
set(ohm_installs_lock "${CMAKE_CURRENT_BINARY_DIR}/installed_prefixes.lock")
file(TOUCH "${ohm_installs_lock}")
string(CONFIGURE [=[
    get_property(ohm_role GLOBAL PROPERTY CMAKE_ROLE)
    if("$ENV{DESTDIR}" STREQUAL "" AND NOT ohm_role STREQUAL "CPACK")
        string(ASCII 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28
            29 30 31 127 ohm_control_characters)
        if(CMAKE_INSTALL_PREFIX MATCHES "[${ohm_control_characters}]")
            string(REGEX REPLACE "[${ohm_control_characters}]" "?" ohm_shown "${CMAKE_INSTALL_PREFIX}")
            message(FATAL_ERROR " ohm: cannot install into ${ohm_shown}: its name holds a newline or another control character (shown as ?), which the record the uninstall reads cannot hold")
        endif()
        string(FIND "${CMAKE_INSTALL_PREFIX}" "\\" ohm_backslash)
        if(ohm_backslash GREATER -1)
            message(FATAL_ERROR " ohm: cannot install into ${CMAKE_INSTALL_PREFIX}: its name holds a backslash, which CMake takes for a folder separator")
        endif()
        if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
            message(FATAL_ERROR " ohm: cannot install into ${CMAKE_INSTALL_PREFIX}: it is a relative path, which an uninstall run from another folder would take for another folder; give an absolute one")
        endif()
        if(NOT CMAKE_INSTALL_COMPONENT MATCHES "^[A-Za-z0-9_.+-]*$")
            message(FATAL_ERROR " ohm: cannot install the component ${CMAKE_INSTALL_COMPONENT}: the record the uninstall reads holds only component names of letters, digits and _ . + -")
        endif()
        set(ohm_created_folders "")
        set(ohm_created_above 0)
        foreach(ohm_folder IN ITEMS @ohm_install_folders@)
            # A folder given as an absolute path is no one install's own.
            if(IS_ABSOLUTE "${ohm_folder}")
                continue()
            endif()
            while(NOT ohm_folder STREQUAL "" AND NOT EXISTS "${CMAKE_INSTALL_PREFIX}/${ohm_folder}"
                    AND NOT IS_SYMLINK "${CMAKE_INSTALL_PREFIX}/${ohm_folder}")
                list(APPEND ohm_created_folders "${ohm_folder}")
                get_filename_component(ohm_folder "${ohm_folder}" DIRECTORY)
            endwhile()
            if(ohm_folder STREQUAL "" AND ohm_created_above EQUAL 0)
                set(ohm_above "${CMAKE_INSTALL_PREFIX}")
                while(NOT EXISTS "${ohm_above}" AND NOT IS_SYMLINK "${ohm_above}")
                    math(EXPR ohm_created_above "${ohm_created_above} + 1")
                    get_filename_component(ohm_parent "${ohm_above}" DIRECTORY)
                    if(ohm_parent STREQUAL ohm_above)
                        break()
                    endif()
                    set(ohm_above "${ohm_parent}")
                endwhile()
            endif()
        endforeach()
        list(REMOVE_DUPLICATES ohm_created_folders)
        list(SORT ohm_created_folders ORDER DESCENDING)
        set(ohm_stripped OFF)
        if(CMAKE_INSTALL_DO_STRIP)
            set(ohm_stripped ON)
        endif()
        set(ohm_line "${ohm_stripped}\t${CMAKE_INSTALL_COMPONENT}\t${ohm_created_above}\t${ohm_created_folders}\t${CMAKE_INSTALL_PREFIX}")
        # file(LOCK) first touches the lock, making it if need be, and
        # where it may not, it fails with an error of its own that no
        # RESULT_VARIABLE catches.
        execute_process(COMMAND touch -- [[@ohm_installs_lock@]]
            RESULT_VARIABLE ohm_locked ERROR_VARIABLE ohm_errors)
        if(ohm_locked EQUAL 0)
            file(LOCK [[@ohm_installs_lock@]] GUARD PROCESS TIMEOUT 600 RESULT_VARIABLE ohm_locked)
        elseif(ohm_errors MATCHES ": ([^:\n]+)\n*$")
            # touch: cannot touch 'PATH': REASON
            set(ohm_locked "${CMAKE_MATCH_1}")
        endif()
        if(NOT ohm_locked EQUAL 0)
            message(FATAL_ERROR " ohm: cannot install: cannot lock @ohm_installs_lock@: ${ohm_locked}")
        endif()
        set(ohm_record_file [[@ohm_installed_prefixes@]])
        set(ohm_record "")
        if(EXISTS "${ohm_record_file}")
            file(READ "${ohm_record_file}" ohm_record)
        else()
            # CMake takes a file it cannot read for none; starting a new
            # record would drop the installs of the one there.
            execute_process(COMMAND test -e [[@ohm_installed_prefixes@]] RESULT_VARIABLE ohm_missing)
            if(ohm_missing EQUAL 0)
                message(FATAL_ERROR " ohm: cannot install: cannot read @ohm_installed_prefixes@, the record of the installs from this build folder")
            endif()
        endif()
        # The same install again moves its line to the front.
        string(REPLACE "\n${ohm_line}\n" "\n" ohm_record "\n${ohm_record}")
        string(SUBSTRING "${ohm_record}" 1 -1 ohm_record)
        # Written aside and renamed, so that the record is never half
        # written; and renamed, not rewritten, since after sudo it
        # belongs to root.
        string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef ohm_tag)
        file(WRITE "${ohm_record_file}.${ohm_tag}" "${ohm_line}\n${ohm_record}")
        # Readable by everyone whatever the umask, so that an install by
        # another user than the last one still finds it.
        file(CHMOD "${ohm_record_file}.${ohm_tag}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
        file(RENAME "${ohm_record_file}.${ohm_tag}" "${ohm_record_file}")
        file(LOCK [[@ohm_installs_lock@]] RELEASE)
    endif()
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

# Added after every other install rule of the project. CMake writes its
# install manifest into the build folder last. After an install as root
# (sudo cmake --install) the manifest there belongs to root, and every
# later install from that folder as its owner would fail to rewrite it;
# removing it first needs only the folder, which is theirs.
function(ohm_remove_install_manifest)
    string(CONFIGURE [=[
        set(ohm_manifest install_manifest.txt)
        if(CMAKE_INSTALL_COMPONENT)
            set(ohm_manifest install_manifest_${CMAKE_INSTALL_COMPONENT}.txt)
        endif()
        file(REMOVE "@CMAKE_CURRENT_BINARY_DIR@/${ohm_manifest}")
    ]=] ohm_code @ONLY)
    install(CODE "${ohm_code}" ALL_COMPONENTS)
endfunction()
cmake_language(DEFER CALL ohm_remove_install_manifest)

configure_file(cmake/uninstall.cmake.in uninstall.cmake @ONLY)
