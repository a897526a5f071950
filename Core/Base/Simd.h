#pragma once
// Whether the SSE2 versions of the hot loops (particle steps and quads, vertex and
// index writes, damage boxes) are built. Each has a plain version beside it that any
// other processor runs; GE_NO_SIMD (the GE_SIMD=OFF build) builds those here as well,
// so that they are tested on this one. Both give the same bits.
#if defined(__SSE2__) && !defined(GE_NO_SIMD)
#define GE_SSE2 1
#include <emmintrin.h>
#else
#define GE_SSE2 0
#endif
