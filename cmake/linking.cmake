# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# How ohm is linked. The program's whole cost is starting up. A static PIE
# skips the dynamic loader and symbol lookup and still loads at a random
# address; unused sections of libstdc++ are dropped, and packed relative
# relocations make the self-relocation at start-up, the largest remaining
# cost, cheaper. Only ELF has static PIEs, and only on request
# (OHM_STATIC_PIE, which the project's presets turn on): a plain build
# links like any program of its platform, dynamically, so that a
# distribution's tools understand it and its C library's updates reach it.
# Debug builds stay dynamic for debuggers.

set(ohm_link_static_pie OFF)
if(OHM_STATIC_PIE AND NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    message(STATUS "ohm: static PIEs are ELF only, linking as usual")
elseif(OHM_STATIC_PIE AND "${ohm_builder_compile_flags} ${ohm_builder_link_flags}" MATCHES "-fsanitize=")
    message(STATUS "ohm: sanitizer runtimes need the dynamic loader, linking dynamically")
elseif(OHM_STATIC_PIE)
    ohm_probe(OHM_TOOLCHAIN_LINKS_STATIC_PIE RUN LINK -static-pie)
    if(OHM_TOOLCHAIN_LINKS_STATIC_PIE)
        set(ohm_link_static_pie ON)
    else()
        message(STATUS "ohm: the toolchain cannot link a static PIE, linking dynamically")
    endif()
endif()

if(ohm_link_static_pie)
    target_link_options(ohm PRIVATE "$<$<CONFIG:Debug>:-pie>" "$<$<NOT:$<CONFIG:Debug>>:-static-pie>")
    ohm_use_if_taken(NOT_DEBUG COMPILE -ffunction-sections -fdata-sections LINK LINKER:--gc-sections)
    # Linkers spell packed relative relocations in one of two ways. glibc
    # applies them in a static PIE from 2.36 on, which is what a cross
    # build without an emulator goes by.
    set(ohm_packed_relocations "")
    foreach(pack_relocs IN ITEMS LINKER:-z,pack-relative-relocs LINKER:--pack-dyn-relocs=relr)
        string(REPLACE "LINKER:" "" variable "${pack_relocs}")
        string(MAKE_C_IDENTIFIER "OHM_LINKER_TAKES${variable}" variable)
        string(REGEX REPLACE "_+" "_" variable "${variable}")
        string(TOUPPER "${variable}" variable)
        ohm_probe(${variable} RUN LINK -static-pie ${pack_relocs} ASSUME [[
#include <cstdio>
#if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 36)
#error "glibc before 2.36 does not apply packed relocations in a static PIE"
#endif
int main() { return 0; }
]])
        if(${variable})
            target_link_options(ohm PRIVATE "$<$<NOT:$<CONFIG:Debug>>:${pack_relocs}>")
            set(ohm_packed_relocations ", packed relocations")
            break()
        endif()
    endforeach()
    message(STATUS "ohm: linking as a static PIE${ohm_packed_relocations}, except in Debug builds")
else()
    # Adds -pie to the link where the toolchain has it, for the
    # POSITION_INDEPENDENT_CODE property. Not for a static PIE: -pie next to
    # -static-pie links dynamically.
    include(CheckPIESupported)
    check_pie_supported()
    if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
        message(STATUS "ohm: linking dynamically, position independent")
    endif()
endif()

# MinGW links its C++ runtime in, so that ohm.exe needs no DLL beyond
# Windows' own; the Windows check takes the same option.
set(ohm_static_runtime "")
if(MINGW)
    ohm_probe(OHM_TAKES_STATIC LINK -static)
    if(OHM_TAKES_STATIC)
        set(ohm_static_runtime -static)
        target_link_options(ohm PRIVATE ${ohm_static_runtime})
    endif()
endif()
