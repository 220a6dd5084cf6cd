#pragma once

// libobs's headers switch on simde's native intrinsic aliases, which break any
// <immintrin.h> included after them (Qt 6 includes it from QtCore). Including
// it first keeps every include order working.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <obs.h>
