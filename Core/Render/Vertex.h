#pragma once
// The engine's three vertex layouts. Their descriptors are registered before
// main in this order: SVertex2D (id 0), SVertexGeom (1), SVertexRT (2).
#include "Core/Base/Simd.h"
#include "Core/Base/Types.h"
#include "Core/Render/VertexFormat.h"

namespace render {

// Textured, coloured quads: images, text, particles and meshes.
struct SVertex2D {
    float x, y, z, w;
    u32 diffuse;  // 0xAARRGGBB
    u32 specular; // tint weights in green (vertex colour) and blue (texture)
    float u, v;
    static const VertexFormat& Format();
    static constexpr u32 kFormatId = 0;
};
static_assert(sizeof(SVertex2D) == 32);

// Untextured coloured geometry: lines and filled rectangles.
struct SVertexGeom {
    float x, y, z;
    u32 diffuse;
    static const VertexFormat& Format();
    static constexpr u32 kFormatId = 1;
};
static_assert(sizeof(SVertexGeom) == 16);

// Render-target quads; this format gets no buffer cache.
struct SVertexRT {
    float x, y, z, w;
    float u, v;
    static const VertexFormat& Format();
    static constexpr u32 kFormatId = 2;
};
static_assert(sizeof(SVertexRT) == 24);

// The six indices of a quad drawn as two triangles (corners 0 1 2 and 0 2 3) whose
// corners stand at `first` to `first` + 3 in the vertex buffer.
inline void WriteQuadIndices(u16* index, u16 first)
{
    index[0] = first;
    index[1] = u16(first + 1);
    index[2] = u16(first + 2);
    index[3] = first;
    index[4] = u16(first + 2);
    index[5] = u16(first + 3);
}

// WriteQuadIndices for `quads` quads whose corners follow one another from `first`,
// four quads (three vectors) a step: a frame's particle draws write tens of thousands.
inline void WriteQuadIndexRun(u16* index, u16 first, u32 quads)
{
    u32 q = 0;
#if GE_SSE2
    const __m128i pattern0 = _mm_setr_epi16(0, 1, 2, 0, 2, 3, 4, 5);
    const __m128i pattern1 = _mm_setr_epi16(6, 4, 6, 7, 8, 9, 10, 8);
    const __m128i pattern2 = _mm_setr_epi16(10, 11, 12, 13, 14, 12, 14, 15);
    const __m128i step = _mm_set1_epi16(16);
    __m128i corner = _mm_set1_epi16(static_cast<short>(first));
    for (auto* at = reinterpret_cast<__m128i*>(index); q + 4 <= quads;
         q += 4, at += 3, corner = _mm_add_epi16(corner, step)) {
        _mm_storeu_si128(at, _mm_add_epi16(pattern0, corner));
        _mm_storeu_si128(at + 1, _mm_add_epi16(pattern1, corner));
        _mm_storeu_si128(at + 2, _mm_add_epi16(pattern2, corner));
    }
#endif
    for (; q < quads; ++q)
        WriteQuadIndices(index + size_t(q) * 6, static_cast<u16>(first + q * 4));
}

} // namespace render
