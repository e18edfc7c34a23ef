# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake on Linux: the Debian package, with
# ohm dynamically linked, its Depends from dpkg-shlibdeps, and the files
# Debian wants in every package, in the component "debian": the changelog
# and the copyright file, which the package step makes from NEWS and
# LICENSE (packaging/debian-files.cmake).

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
    # CPack would name the build machine's architecture. The compiler's
    # own GNU type, not the multiarch folder's (i386-linux-gnu for
    # i686-linux-gnu), is one dpkg-architecture takes without a warning.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
        OUTPUT_VARIABLE ohm_host_type OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-architecture --host-type ${ohm_host_type} --query DEB_HOST_ARCH
        OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_OHM_GZIP ${OHM_GZIP})
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_BINARY_DIR}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
