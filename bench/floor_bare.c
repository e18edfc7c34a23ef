/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The ohm authors */
/* The physical floor: floor.c built on this in place of the C library, so
   that the report costs four write system calls and an exit and nothing
   else. The kernel jumps straight to _start; nothing runs before the first
   write, no environment is scanned, nothing is relocated. No process that
   prints the report the same way can start for less, so the benchmark shows
   how close the C floor and ohm come to this.

   Built with floor.c and -nostdlib -ffreestanding -fno-stack-protector,
   statically. The code reaches its strings only through addresses relative
   to the instruction pointer, so it runs wherever the kernel loads it and
   needs no relocation, static PIE or not. Only the architectures below have
   their system calls spelled out; elsewhere the build stops, and the
   benchmark skips the row. */

#include <unistd.h>

typedef unsigned long word;

#if defined(__x86_64__)
/* x86-64 Linux: number in rax, arguments in rdi, rsi, rdx; syscall clobbers
   rcx and r11. */
enum { sys_write = 1, sys_exit_group = 231 };

static word syscall3(word number, word first, word second, word third)
{
    register word rax __asm__("rax") = number;
    register word rdi __asm__("rdi") = first;
    register word rsi __asm__("rsi") = second;
    register word rdx __asm__("rdx") = third;
    __asm__ volatile("syscall" : "+r"(rax) : "r"(rdi), "r"(rsi), "r"(rdx) : "rcx", "r11", "memory");
    return rax;
}

/* The kernel enters with the stack 16-byte aligned and no return address;
   clear the frame pointer, as the ABI asks of the outermost frame, and call
   into C with the alignment a call expects. */
__asm__(".text\n"
        ".globl _start\n"
        ".type _start, @function\n"
        "_start:\n"
        "    xor %ebp, %ebp\n"
        "    and $-16, %rsp\n"
        "    call main\n"
        "    hlt\n");

#elif defined(__aarch64__)
/* AArch64 Linux: number in x8, arguments and result in x0 to x2, svc #0. */
enum { sys_write = 64, sys_exit_group = 94 };

static word syscall3(word number, word first, word second, word third)
{
    register word x8 __asm__("x8") = number;
    register word x0 __asm__("x0") = first;
    register word x1 __asm__("x1") = second;
    register word x2 __asm__("x2") = third;
    __asm__ volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2) : "memory");
    return x0;
}

/* The kernel enters with sp 16-byte aligned; clear the frame pointer and the
   link register so that the outermost frame ends any backtrace. */
__asm__(".text\n"
        ".globl _start\n"
        ".type _start, %function\n"
        "_start:\n"
        "    mov x29, #0\n"
        "    mov x30, #0\n"
        "    bl main\n"
        "    brk #0\n");

#else
#error "floor_bare.c: no raw system calls for this architecture (x86-64 and AArch64 only)"
#endif

#if defined(__x86_64__) || defined(__aarch64__)

/* The two calls floor.c makes of the C library. */
ssize_t write(int fd, const void* buffer, size_t count)
{
    return (ssize_t)syscall3(sys_write, (word)fd, (word)buffer, count);
}

void _exit(int status)
{
    for (;;) {
        (void)syscall3(sys_exit_group, (word)status, 0, 0);
    }
}

#endif /* x86-64 or AArch64 */
