/* SPDX-License-Identifier: MIT
   Copyright (c) 2026 The ohm authors */
/* The least a C program can do to print the report: four writes and exit,
   statically linked, so that it pays the C library's start-up and nothing
   else. The benchmark gives ohm's figures as ratios to this one's. */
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
