// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The ohm authors
//
// A program of the parent project's own.

int main() { return 0; }
