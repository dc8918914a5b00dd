// pc/platform.h: which build this is.
//
// The dos build defines PC_DOS as 1 on its command line; every other build is the host
// build on the virtual PC. Nothing decides this from the compiler's own macros.
#pragma once

#ifndef PC_DOS
#define PC_DOS 0
#endif

#if PC_DOS && !defined(__i386__)
#error "the dos build compiles with g++ -m16"
#endif
