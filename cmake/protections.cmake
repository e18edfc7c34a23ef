# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# The protections ohm is built with, one row each, read by
# cmake/hardening.cmake (ohm_protection). A row names the protection
# (its hardening fixture's test case, HardeningCheck.FailsWithout/<NAME>),
# and says:
#   WHERE     the targets it is for, as an if() condition;
#   COMPILE   the compile flags, LINK the link flags that turn it on, in
#             the compiler driver's spelling; ohm gets them as defaults,
#             before the builder's own flags, where a probe shows the
#             toolchain takes them;
#   DECIDED_ELSEWHERE  instead of defaults, another file decides the
#             flags for ohm: the row still makes the fixtures and the check;
#   OFF_COMPILE, OFF_LINK  the flags that turn it off after them;
#   LACKING   what tests/binary/check_hardening.sh says a binary without
#             it lacks;
#   EVIDENCE  how that check sees it in the binary, a kind it knows and
#             its arguments;
#   NEEDS     the row without which this one is lacking too.
# A new protection is a new row, and a new kind of evidence in the check
# where none of the kinds shows it.

set(ohm_elf CMAKE_EXECUTABLE_FORMAT STREQUAL ELF)

ohm_protection(StackProtector WHERE NOT WIN32
    COMPILE -fstack-protector-strong OFF_COMPILE -fno-stack-protector
    LACKING -fstack-protector-strong
    EVIDENCE switch "-f(no-)?stack-protector(-[a-z]+)?" "-fstack-protector-(strong|all)")
# MinGW links the stack protector's runtime in when the link is told.
ohm_protection(StackProtector WHERE WIN32
    COMPILE -fstack-protector-strong OFF_COMPILE -fno-stack-protector
    LINK -fstack-protector-strong OFF_LINK -fno-stack-protector
    LACKING "stack protector runtime"
    EVIDENCE pe-symbol __stack_chk_fail)
# Windows probes every page of a large stack allocation by itself, and
# MinGW GCC 12 fails with an internal error on this program at -O3 when
# asked to do it as well.
ohm_protection(StackClashProtection WHERE NOT WIN32
    COMPILE -fstack-clash-protection OFF_COMPILE -fno-stack-clash-protection
    LACKING -fstack-clash-protection
    EVIDENCE switch "-f(no-)?stack-clash-protection" "-fstack-clash-protection")
# Control-flow protection is x86's (x86-64 and i386) and branch protection
# arm64's. On ELF the linked program is marked for the CPU to enforce it
# only where every object in it is; the check says which.
ohm_protection(ControlFlowProtection WHERE ohm_processor STREQUAL x86 AND NOT WIN32
    COMPILE -fcf-protection OFF_COMPILE -fcf-protection=none
    LACKING -fcf-protection
    EVIDENCE marked-switch "-f(no-)?cf-protection(=.*)?" "-fcf-protection(=full)?" IBT SHSTK)
# MinGW records no switches, but every function that may be called
# indirectly starts with endbr, and the C runtime calls main.
ohm_protection(ControlFlowProtection WHERE ohm_processor STREQUAL x86 AND WIN32
    COMPILE -fcf-protection OFF_COMPILE -fcf-protection=none
    LACKING "-fcf-protection (main does not start with endbr64)"
    EVIDENCE pe-main-starts-with "endbr(64|32)")
ohm_protection(BranchProtection WHERE ohm_processor STREQUAL arm64
    COMPILE -mbranch-protection=standard OFF_COMPILE -mbranch-protection=none
    LACKING -mbranch-protection=standard
    EVIDENCE marked-switch "-mbranch-protection=.*" "-mbranch-protection=standard" BTI PAC)
# ohm gets the level the toolchain gives in the configurations that
# optimise (cmake/hardening.cmake); the fixtures level 2, which every glibc
# and compiler take. In -Wp, the undefinition comes after every other
# definition of it, for GCC and Clang alike. Without it is still defined,
# but not optimised: it looks fortified on the command line, to a reader
# and to Debian's build-log checker (blhc) alike, and is not. MinGW-w64's
# headers fortify none of the calls ohm makes, so it leaves no trace there.
ohm_protection(FortifySource WHERE ${ohm_elf} DECIDED_ELSEWHERE
    COMPILE -O2 -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=2 OFF_COMPILE -O0
    LACKING _FORTIFY_SOURCE
    EVIDENCE fortified)
# Whether ohm is position independent, and how, is cmake/linking.cmake's.
ohm_protection(PositionIndependentExecutable WHERE ${ohm_elf} DECIDED_ELSEWHERE
    COMPILE -fPIE LINK -pie OFF_LINK -no-pie
    LACKING "position-independent executable"
    EVIDENCE readelf --dynamic "FLAGS_1.* PIE")
ohm_protection(Relro WHERE ${ohm_elf}
    LINK -Wl,-z,relro OFF_LINK -Wl,-z,norelro
    LACKING "RELRO segment"
    EVIDENCE readelf --program-headers GNU_RELRO)
ohm_protection(BindNow WHERE ${ohm_elf}
    LINK -Wl,-z,now OFF_LINK -Wl,-z,lazy
    LACKING "immediate binding (full RELRO)"
    EVIDENCE readelf --dynamic BIND_NOW)
# The flags column must not hold E; the alignment after it is printed as
# 0x10 by GNU ld's binaries and as 0 by lld's.
ohm_protection(NonExecutableStack WHERE ${ohm_elf}
    LINK -Wl,-z,noexecstack OFF_LINK -Wl,-z,execstack
    LACKING "non-executable stack"
    EVIDENCE readelf --program-headers "GNU_STACK( +0x[0-9a-f]+){5} +RW +(0x)?[0-9a-f]+$")
ohm_protection(Aslr WHERE WIN32
    LINK -Wl,--dynamicbase OFF_LINK -Wl,--disable-dynamicbase
    LACKING "ASLR (DYNAMIC_BASE)"
    EVIDENCE pe-header DYNAMIC_BASE)
# High-entropy ASLR is ASLR with more random bits.
ohm_protection(HighEntropyAslr WHERE WIN32 NEEDS Aslr
    LINK -Wl,--high-entropy-va OFF_LINK -Wl,--disable-high-entropy-va
    LACKING "high-entropy ASLR (HIGH_ENTROPY_VA)"
    EVIDENCE pe-header HIGH_ENTROPY_VA)
ohm_protection(Dep WHERE WIN32
    LINK -Wl,--nxcompat OFF_LINK -Wl,--disable-nxcompat
    LACKING "DEP (NX_COMPAT)"
    EVIDENCE pe-header NX_COMPAT)
