/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The ohm authors */
/* The least any program can do to print the report: four writes and exit,
   statically linked, no C library start-up beyond the minimum. The benchmark
   measures ohm against this. */
#include <unistd.h>

static void put(const char* text, size_t length) { (void)write(STDOUT_FILENO, text, length); }

int main(void)
{
    static const char line1[] = "Bei einer Spannung von 220 Volt\n";
    static const char line2[] = "und einem Widerstand von 100 Ohm\n";
    static const char line3[] = "betraegt die Stromstaerke 2.2 Ampere!\n";
    put(line1, sizeof line1 - 1);
    put(line2, sizeof line2 - 1);
    put(line3, sizeof line3 - 1);
    put("\n", 1);
    _exit(0);
}
