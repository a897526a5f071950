#include "Core/Render/Render.h"
#include "Core/Base/Log.h"
#include "Core/Base/Simd.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/MathHelpers.h"
#include "Core/Render/ResourceTexture.h"
#include "Core/Render/ShaderImpl.h"
#include "Core/Render/Texture.h"
#include "Core/Render/VertexFormat.h"
#include "Core/Resource/ResourceManager.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <malloc.h>

namespace render {

namespace {

// trunc toward zero; values outside the int range saturate and NaN gives 0,
// instead of an undefined conversion.
int TruncToInt(float v)
{
    if (v != v)
        return 0;
    if (v >= 2147483648.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

template <class T> void EraseFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

bool SameRect(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

[[nodiscard]] bool ReadOperand(CommandBuffer& commands, u32* value)
{
    return commands.GetU32(value);
}

[[nodiscard]] bool ReadOperand(CommandBuffer& commands, u8* value)
{
    return commands.GetU8(value);
}

template <class T> [[nodiscard]] bool ReadOperand(CommandBuffer& commands, T** object)
{
    void* address = nullptr;
    if (!commands.GetAddress(&address))
        return false;
    *object = static_cast<T*>(address);
    return true;
}

// Replays a command of one operand on `apply`; false when the stream ends before
// the operand.
template <class Operand>
bool ReplayOperand(CommandBuffer& commands, Render* renderer, GEResultEnum (Render::*apply)(Operand),
                   GEResultEnum* result)
{
    Operand operand{};
    if (!ReadOperand(commands, &operand))
        return false;
    *result = (renderer->*apply)(operand);
    return true;
}

} // namespace

Render::Render() = default;

Render::~Render()
{
    ReleaseResources();
}

GEResultEnum Render::InitRender(app::Window* /*window*/, const RenderInitParam& param)
{
    ReleaseResources();

    const u32 formatCount = VertexFormat::GetCount();
    vertexCaches.resize(formatCount);
    for (u32 id = 0; id < formatCount; ++id) {
        const VertexFormat* format = VertexFormat::Find(id);
        BufferDoubleCacheCreator* creator = VertexFormat::GetCreator(id);
        if (!format || !creator || (format->bufferCapacity == 0 && format->leaseLimit == 0))
            continue;
        const GEResultEnum result =
            creator->Create(this, format->bufferCapacity, format->leaseLimit, vertexCaches[id]);
        if (result != GE_OK)
            return result;
    }

    GEResultEnum result = BufferDoubleCache<IndexBuffer<u16>>::Create(
        this, kIndexCache16Capacity, kIndexCache16Limit, indexCache16, kIndexCache16ExtraCapacity);
    if (result != GE_OK)
        return result;
    if (caps.create32BitIndexCache) {
        result = BufferDoubleCache<IndexBuffer<u32>>::Create(this, kIndexCache32Capacity, kIndexCache32Limit,
                                                             indexCache32);
        if (result != GE_OK)
            return result;
    }

    if (param.useDefaultProjection) {
        result = MakeOrthoProjection(static_cast<float>(param.width), static_cast<float>(param.height),
                                     &projection);
        if (result != GE_OK)
            return result;
    } else {
        projection = param.projection;
    }

    screenScaleX = param.screenScaleX;
    screenScaleY = param.screenScaleY;
    screenOffsetX = param.screenOffsetX;
    screenOffsetY = param.screenOffsetY;
    InitState();
    return GE_OK;
}

GEResultEnum Render::MakeOrthoProjection(float w, float h, math::Matrix4* out)
{
    *out = math::Matrix4{};
    out->m[0][0] = 2.0f / w;
    out->m[1][1] = -2.0f / h;
    out->m[2][2] = 1.0f;
    out->m[3][0] = -1.0f;
    out->m[3][1] = 1.0f;
    out->m[3][3] = 1.0f;
    return GE_OK;
}

void Render::OnStateReset() {}

GEResultEnum Render::ToDeviceRect(const float* rect, int* out)
{
    out[0] = TruncToInt(rect[0] * requested.scaleX + requested.offsetX);
    out[1] = TruncToInt(rect[1] * requested.scaleY + requested.offsetY);
    out[2] = TruncToInt(rect[2] * requested.scaleX);
    out[3] = TruncToInt(rect[3] * requested.scaleY);
    return GE_OK;
}

void Render::InitState()
{
    RenderState fresh;
    fresh.scaleX = screenScaleX;
    fresh.scaleY = screenScaleY;
    fresh.offsetX = screenOffsetX;
    fresh.offsetY = screenOffsetY;
    applied = fresh;
    requested = fresh;
}

void Render::ResetState()
{
    InitState();
    currentSource = nullptr;
    recordedTarget = nullptr;
    dirty = true;
    OnStateReset();
}

void Render::ReleaseResources()
{
    vertexCaches.clear();
    indexCache16.reset();
    indexCache32.reset();
}

void Render::UnregisterBuffer(Buffer* buffer)
{
    NoteDeviceChange();
    EraseFirst(buffers, buffer);
}

void Render::UnregisterTexture(Texture* texture)
{
    NoteDeviceChange();
    ForgetSampledTexture(texture);
    EraseFirst(textures, texture);
}

void Render::ForgetSampledTexture(const Texture* texture)
{
    for (ShaderImpl* shader : shaders)
        for (const auto& variable : shader->GetVariables())
            variable->ForgetTexture(texture);
}

void Render::UnregisterShader(ShaderImpl* shader)
{
    NoteDeviceChange();
    EraseFirst(shaders, shader);
}

namespace {

template <class T> u64 MixValue(u64 seed, const T& value)
{
    return FrameDamage::Hash(seed, &value, sizeof value);
}

// Vertices a non-indexed draw of `count` primitives reads.
u64 VerticesOf(u32 type, u32 count)
{
    switch (type) {
    case Render::PointList:
        return count;
    case Render::LineList:
        return u64(count) * 2;
    case Render::LineStrip:
        return u64(count) + 1;
    case Render::TriangleList:
        return u64(count) * 3;
    default:
        return u64(count) + 2; // strips and fans
    }
}

u32 IndexAt(const u8* indices, u32 indexSize, u64 i)
{
    if (indexSize == 2) {
        u16 value;
        std::memcpy(&value, indices + i * 2, 2);
        return value;
    }
    u32 value;
    std::memcpy(&value, indices + i * 4, 4);
    return value;
}

template <class Index> bool QuadIndices(const u8* indices, u64 indexCount, u64 first)
{
    static constexpr u32 kQuad[6] = {0, 1, 2, 0, 2, 3};
    u64 corner = first;
    bool same = true;
    for (u64 i = 0; i < indexCount; i += 6, corner += 4) {
        Index quad[6];
        std::memcpy(quad, indices + i * sizeof(Index), sizeof quad);
        for (u32 k = 0; k < 6; ++k)
            same &= quad[k] == corner + kQuad[k];
    }
    return same;
}

#if GE_SSE2
// QuadIndices for 16-bit indices of corners below 65536, four quads (three vectors) a
// step: every sprite and particle draw is checked, on indices just written.
bool QuadIndices16(const u8* indices, u64 indexCount, u64 first)
{
    const u64 quads = indexCount / 6;
    u64 q = 0;
    __m128i differs = _mm_setzero_si128();
    if (quads >= 4) {
        const __m128i pattern0 = _mm_setr_epi16(0, 1, 2, 0, 2, 3, 4, 5);
        const __m128i pattern1 = _mm_setr_epi16(6, 4, 6, 7, 8, 9, 10, 8);
        const __m128i pattern2 = _mm_setr_epi16(10, 11, 12, 13, 14, 12, 14, 15);
        __m128i corner = _mm_set1_epi16(static_cast<short>(first));
        const __m128i step = _mm_set1_epi16(16);
        const auto* at = reinterpret_cast<const __m128i*>(indices);
        for (; q + 4 <= quads; q += 4, at += 3, corner = _mm_add_epi16(corner, step)) {
            differs =
                _mm_or_si128(differs, _mm_xor_si128(_mm_loadu_si128(at), _mm_add_epi16(pattern0, corner)));
            differs = _mm_or_si128(differs,
                                   _mm_xor_si128(_mm_loadu_si128(at + 1), _mm_add_epi16(pattern1, corner)));
            differs = _mm_or_si128(differs,
                                   _mm_xor_si128(_mm_loadu_si128(at + 2), _mm_add_epi16(pattern2, corner)));
        }
    }
    const bool same = _mm_movemask_epi8(_mm_cmpeq_epi8(differs, _mm_setzero_si128())) == 0xFFFF;
    return same && QuadIndices<u16>(indices + q * 12, indexCount - q * 6, first + q * 4);
}
#endif

// Whether the indices draw `count` vertices from `first` as quads one after the other,
// each the triangles (0, 1, 2) and (0, 2, 3) of its four vertices.
bool IndicesAreQuads(const u8* indices, u32 indexSize, u64 indexCount, u64 first, u64 count)
{
    if (indexCount == 0 || indexCount % 6 != 0 || indexCount / 6 * 4 != count)
        return false;
#if GE_SSE2
    // The vectors' corners wrap at 65536 where the words compared do not.
    if (indexSize == 2 && first + count <= 65536)
        return QuadIndices16(indices, indexCount, first);
#endif
    return indexSize == 2 ? QuadIndices<u16>(indices, indexCount, first)
                          : QuadIndices<u32>(indices, indexCount, first);
}

// Mixes the indices into `h`, counted from the draw's first vertex so that the same
// draw at another place in the buffer hashes the same; false when one reaches past the
// draw's vertices. `group` (vertices per box) becomes all of them when a triangle takes
// vertices from two groups.
bool HashIndices(const u8* indices, u32 indexSize, u64 indexCount, u64 first, u64 count, bool triangles,
                 u32& group, u64& h)
{
    u64 word = 0;
    u64 headGroup = 0;
    for (u64 i = 0; i < indexCount; ++i) {
        const u64 relative = u64(IndexAt(indices, indexSize, i)) - first;
        word = word << 16 ^ relative;
        if ((i & 3) == 3) {
            h = FrameDamage::Mix(h, word);
            word = 0;
        }
        if (relative >= count)
            return false;
        if (triangles && group > 1 && group < count) {
            const u64 of = relative / group;
            if (i % 3 == 0)
                headGroup = of;
            else if (of != headGroup)
                group = static_cast<u32>(count); // one box round all
        }
    }
    h = FrameDamage::Mix(h, word);
    return true;
}

double IdleClockSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

void Render::SetRepeatCheck(bool on)
{
    repeatCheck = on;
    frameRepeats = false;
    frameRecorded = false;
    damage.Forget();
}

void Render::DecodePendingTextures()
{
    // By index: a decode may make (and register) a texture. A failed one is logged
    // and leaves a clear texel; the rest still decode.
    for (size_t i = 0; i < textures.size(); ++i)
        if (textures[i]->IsPending())
            (void)textures[i]->Decode();
}

void Render::SetIdleTextureRelease(u32 frames, double seconds)
{
    idleFrames = frames;
    idleSeconds = seconds;
    idleCheckFrame = framesBegun;
    idleCheckTime = IdleClockSeconds();
}

size_t Render::ReleaseIdleTextures()
{
    if (idleFrames == 0 || framesBegun - idleCheckFrame < idleFrames)
        return 0;
    const double now = IdleClockSeconds();
    if (now - idleCheckTime < idleSeconds)
        return 0;
    size_t released = 0;
    for (Texture* texture : textures)
        if (texture->LastUse() < idleCheckFrame && !texture->IsPending() && texture->ReleaseDecoded())
            ++released;
    idleCheckFrame = framesBegun;
    idleCheckTime = now;
    // The driver's copies were many small blocks among live ones: without a trim the heap
    // keeps the pages they held.
    if (released != 0)
        malloc_trim(0);
    return released;
}

void Render::GetBackBufferSize(int& width, int& height) const
{
    width = height = 0;
}

u64 Render::StateHash()
{
    // Field by field, a word at a time: the padding of the block holds nothing defined.
    const auto bits = [](float value) {
        u32 word;
        std::memcpy(&word, &value, sizeof word);
        return u64(word);
    };
    const auto address = [](const void* object) { return u64(reinterpret_cast<std::uintptr_t>(object)); };
    u64 h = FrameDamage::Mix(0, address(applied.target));
    h = FrameDamage::Mix(h, bits(applied.scaleX) | bits(applied.scaleY) << 32);
    h = FrameDamage::Mix(h, bits(applied.offsetX) | bits(applied.offsetY) << 32);
    h = FrameDamage::Mix(h, address(applied.shader));
    h = FrameDamage::Mix(h, address(applied.vertexBuffer));
    h = FrameDamage::Mix(h, address(applied.indexBuffer));
    h = FrameDamage::Mix(h, u64(applied.blendMode) | u64(applied.scissorEnabled) << 32 |
                                u64(applied.depthTest) << 40 | u64(applied.depthWrite) << 48);
    if (applied.scissorEnabled) {
        const float* rect = applied.scissorRect;
        h = FrameDamage::Mix(h, bits(rect[0]) | bits(rect[1]) << 32);
        h = FrameDamage::Mix(h, bits(rect[2]) | bits(rect[3]) << 32);
    }
    drawProjection = nullptr;
    drawSampled = nullptr;
    if (applied.shader) {
        // Where the draws land and what they sample: the program's one projection and
        // its first texture. Every value of the program, changed this frame or not: a
        // draw is the same only when all of them are.
        int matrices = 0;
        bool written = true;
        for (const auto& variable : applied.shader->GetVariables()) {
            if (const math::Matrix4* matrix = variable->PointedMatrix()) {
                drawProjection = matrix;
                ++matrices;
                // The stream carries the matrix's address and the replay reads it then:
                // a projection changed in place is a changed draw all the same.
                h = FrameDamage::Hash(h, matrix->m, sizeof matrix->m);
            }
            if (!drawSampled)
                drawSampled = variable->SampledTexture();
            scratch.Rewind();
            written = written && variable->WriteValue(scratch) == GE_OK;
            if (written)
                h = FrameDamage::Hash(h, scratch.Data(), scratch.Position());
        }
        if (matrices != 1)
            drawProjection = nullptr;
        if (!written)
            return FrameDamage::Mix(h, ++unknownDraws);
    }
    return h;
}

namespace {

// The map from a group's texel coordinates to its pixels, when one affine map takes
// every vertex of the group there (a quad drawn square, scaled, even turned); `uv` of
// vertex i at uv + i * stride, its pixel at pixels[2i].
bool TexelMap(const u8* uv, u64 stride, const float* pixels, u64 count, float* map)
{
    if (count < 3)
        return false;
    float t[3][2];
    for (int i = 0; i < 3; ++i)
        std::memcpy(t[i], uv + u64(i) * stride, sizeof t[i]);
    const float du1 = t[1][0] - t[0][0], dv1 = t[1][1] - t[0][1];
    const float du2 = t[2][0] - t[0][0], dv2 = t[2][1] - t[0][1];
    const float det = du1 * dv2 - du2 * dv1;
    if (!(std::fabs(det) > 1e-9f))
        return false;
    const float dx1 = pixels[2] - pixels[0], dy1 = pixels[3] - pixels[1];
    const float dx2 = pixels[4] - pixels[0], dy2 = pixels[5] - pixels[1];
    map[0] = (dx1 * dv2 - dx2 * dv1) / det;
    map[1] = (dx2 * du1 - dx1 * du2) / det;
    map[3] = (dy1 * dv2 - dy2 * dv1) / det;
    map[4] = (dy2 * du1 - dy1 * du2) / det;
    map[2] = pixels[0] - map[0] * t[0][0] - map[1] * t[0][1];
    map[5] = pixels[1] - map[3] * t[0][0] - map[4] * t[0][1];
    for (u64 i = 3; i < count; ++i) {
        float tc[2];
        std::memcpy(tc, uv + i * stride, sizeof tc);
        const float x = map[0] * tc[0] + map[1] * tc[1] + map[2],
                    y = map[3] * tc[0] + map[4] * tc[1] + map[5];
        if (!(std::fabs(x - pixels[2 * i]) < 0.5f && std::fabs(y - pixels[2 * i + 1]) < 0.5f))
            return false;
    }
    return true;
}

#if GE_SSE2
// Vertex pairs to pixels: each lane of a pair (x, y, x, y) times `mulX` by its x, plus
// `mulY` times its y, plus `add`: the products and sums of the loop of RecordDraw, in
// its order.
struct PairPixels {
    __m128 mulX, mulY, add;

    // The pixels of the vertices at `a` and `b` (x, y, x, y).
    __m128 operator()(const u8* a, const u8* b) const
    {
        const auto load = [](const u8* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
        const __m128 q = _mm_castsi128_ps(_mm_unpacklo_epi64(load(a), load(b)));
        const __m128 x = _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 0, 0)),
                     y = _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 1, 1));
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(mulX, x), _mm_mul_ps(mulY, y)), add);
    }
};

// The box of lanes holding the least and the greatest pixels of (x, y) pairs.
FrameDamage::Box LanesBox(__m128 low, __m128 high)
{
    low = _mm_min_ps(low, _mm_movehl_ps(low, low));
    high = _mm_max_ps(high, _mm_movehl_ps(high, high));
    float lo[4], hi[4];
    _mm_storeu_ps(lo, low);
    _mm_storeu_ps(hi, high);
    return FrameDamage::Box{lo[0], lo[1], hi[0], hi[1]};
}

// The box of the pixels of `n` vertices from `at`, two vertices a step. The minimum and
// maximum keep the side a value that is not a number would take.
FrameDamage::Box PixelBox(const u8* at, u64 stride, u64 n, const PairPixels& pixels)
{
    __m128 low = _mm_set1_ps(1e30f), high = _mm_set1_ps(-1e30f);
    u64 v = 0;
    for (; v + 2 <= n; v += 2, at += 2 * stride) {
        const __m128 p = pixels(at, at + stride);
        low = _mm_min_ps(p, low);
        high = _mm_max_ps(p, high);
    }
    if (v < n) {
        const __m128 p = pixels(at, at);
        low = _mm_min_ps(p, low);
        high = _mm_max_ps(p, high);
    }
    return LanesBox(low, high);
}

// Quads of 32-byte vertices one after the other: each quad's box, as PixelBox makes it,
// goes to `damage` while the quad's two blocks of 64 bytes go into `hash`, so that the
// vertices, cold in this core's cache, are read once.
void QuadBoxesAndHash(const u8* at, u64 quads, const PairPixels& pixels, FrameDamage& damage,
                      FrameDamage::RunHash& hash)
{
    for (u64 q = 0; q < quads; ++q, at += 128) {
        hash.Block(at);
        hash.Block(at + 64);
        const __m128 p01 = pixels(at, at + 32);
        const __m128 p23 = pixels(at + 64, at + 96);
        const FrameDamage::Box box = LanesBox(_mm_min_ps(p23, _mm_min_ps(p01, _mm_set1_ps(1e30f))),
                                              _mm_max_ps(p23, _mm_max_ps(p01, _mm_set1_ps(-1e30f))));
        damage.AddGroup(box.x0, box.y0, box.x1, box.y1);
    }
}
#endif

} // namespace

FrameDamage::Surface Render::SurfaceOf(const Texture* target) const
{
    FrameDamage::Surface surface;
    surface.id = target;
    if (target) {
        surface.width = static_cast<int>(target->GetWidth());
        surface.height = static_cast<int>(target->GetHeight());
    } else {
        surface.width = sceneWidth;
        surface.height = sceneHeight;
    }
    return surface;
}

void Render::RecordDraw()
{
    const FrameDamage::Surface into = SurfaceOf(applied.target);
    const VertexBufferImpl* vertices = applied.vertexBuffer;
    u64 h = FrameDamage::Mix(stateHash, u64(batch.type) << 1 | (batch.indexed ? 1u : 0u));
    h = FrameDamage::Mix(h, batch.count);
    const u64 first = batch.indexed ? batch.minVertex : batch.start;
    const u64 count = batch.indexed ? batch.vertexSpan : VerticesOf(batch.type, batch.count);
    const u8* data = vertices ? vertices->GetLockedData() : nullptr;
    const u64 stride = vertices ? vertices->GetElementSize() : 0;
    bool known = data && stride >= 2 * sizeof(float) && first + count <= vertices->GetCapacity();
    const IndexBufferImpl* indices = applied.indexBuffer;
    const u8* indexData = nullptr;
    u64 indexCount = 0;
    u32 indexSize = 0;
    if (known && batch.indexed) {
        indexData = indices ? indices->GetLockedData() : nullptr;
        indexSize = indices ? indices->GetIndexSize() : 0;
        indexCount = VerticesOf(batch.type, batch.count);
        known = indexData && (indexSize == 2 || indexSize == 4) &&
                u64(batch.start) + indexCount <= indices->GetCapacity();
    }
    if (!known) {
        damage.AddWholeTarget();
        damage.EndDraw(FrameDamage::Mix(h, ++unknownDraws), into);
        return;
    }
    const u8* vertex = data + first * stride;
#if GE_SSE2
    if (RecordQuads(h, vertex, first, count, stride, indexData, indexSize, indexCount, into))
        return;
#endif
    h = FrameDamage::Hash(h, vertex, count * stride);

    // Vertex groups: four vertices (a quad) for indexed triangle lists, each primitive
    // otherwise; strips and fans are one group. A group box holds its triangles only
    // when no triangle takes vertices from two groups, which the indices tell.
    u32 group = 1;
    switch (batch.type) {
    case LineList:
        group = 2;
        break;
    case TriangleList:
        group = batch.indexed ? 4 : 3;
        break;
    case PointList:
        break;
    default:
        group = static_cast<u32>(count);
        break;
    }
    if (batch.indexed) {
        const u8* at = indexData + u64(batch.start) * indexSize;
        if (batch.type == TriangleList && IndicesAreQuads(at, indexSize, indexCount, first, count)) {
            // Quads one after the other, as sprite and particle batches draw them: the
            // pattern itself is all their indices say.
            h = FrameDamage::Mix(h, 0x51ADull);
        } else if (!HashIndices(at, indexSize, indexCount, first, count, batch.type == TriangleList, group,
                                h)) {
            damage.AddWholeTarget();
            damage.EndDraw(FrameDamage::Mix(h, ++unknownDraws), into);
            return;
        }
    }
    // Design units to the surface's pixels: the program's projection, or the one the
    // back buffer's drawing uses. A target drawn through another is covered whole.
    const math::Matrix4* m = drawProjection;
    if (!m && !applied.target)
        m = &projection;
    if (!m || into.width <= 0 || into.height <= 0) {
        damage.AddWholeTarget();
        damage.EndDraw(h, into, false, slowDraws);
        return;
    }
    const float hw = 0.5f * static_cast<float>(into.width), hh = 0.5f * static_cast<float>(into.height);
    const float ax = m->m[0][0] * hw, bx = m->m[1][0] * hw, cx = (m->m[3][0] + 1.0f) * hw;
    const float ay = -m->m[0][1] * hh, by = -m->m[1][1] * hh, cy = (1.0f - m->m[3][1]) * hh;
    // A draw of a target drawn into earlier in the frame shows its changes where its
    // texels land.
    const bool reads = drawSampled && damage.DrawnThisFrame(drawSampled);
    const u8* uv = nullptr;
    if (reads) {
        const VertexFormat* format = VertexFormat::Find(vertices->GetFormatId());
        if (format && !format->texcoords.empty() && format->texcoords[0].first >= 2 &&
            format->texcoords[0].second + 2 * sizeof(float) <= stride)
            uv = vertex + format->texcoords[0].second;
    }
#if GE_SSE2
    if (!reads) {
        const PairPixels pixels{_mm_setr_ps(ax, ay, ax, ay), _mm_setr_ps(bx, by, bx, by),
                                _mm_setr_ps(cx, cy, cx, cy)};
        for (u64 g = 0; g < count; g += group) {
            const FrameDamage::Box box =
                PixelBox(vertex + g * stride, stride, std::min<u64>(count, g + group) - g, pixels);
            damage.AddGroup(box.x0, box.y0, box.x1, box.y1);
        }
        damage.EndDraw(h, into, false, slowDraws);
        return;
    }
#endif
    std::vector<float>& pixels = groupPixels;
    for (u64 g = 0; g < count; g += group) {
        const u64 end = std::min<u64>(count, g + group);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        if (reads)
            pixels.clear();
        for (u64 v = g; v < end; ++v) {
            float p[2];
            std::memcpy(p, vertex + v * stride, sizeof p);
            const float x = ax * p[0] + bx * p[1] + cx, y = ay * p[0] + by * p[1] + cy;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            if (reads) {
                pixels.push_back(x);
                pixels.push_back(y);
            }
        }
        damage.AddGroup(x0, y0, x1, y1);
        if (reads) {
            float map[6];
            const bool mapped = uv && TexelMap(uv + g * stride, stride, pixels.data(), end - g, map);
            damage.AddRead(drawSampled, FrameDamage::Box{x0, y0, x1, y1}, mapped ? map : nullptr);
        }
    }
    damage.EndDraw(h, into, false, slowDraws);
}

#if GE_SSE2
bool Render::RecordQuads(u64 h, const u8* vertex, u64 first, u64 count, u64 stride, const u8* indexData,
                         u32 indexSize, u64 indexCount, const FrameDamage::Surface& into)
{
    // Sprites and particles: indexed quads of 32-byte vertices on a surface whose
    // projection is known, not sampling a target drawn this frame. The draw's hash and
    // boxes are those of the general path below, in fewer passes over its vertices.
    if (!batch.indexed || batch.type != TriangleList || stride != 32 || into.width <= 0 || into.height <= 0)
        return false;
    const math::Matrix4* m = drawProjection;
    if (!m && !applied.target)
        m = &projection;
    if (!m || (drawSampled && damage.DrawnThisFrame(drawSampled)))
        return false;
    if (!IndicesAreQuads(indexData + u64(batch.start) * indexSize, indexSize, indexCount, first, count))
        return false;
    const float hw = 0.5f * static_cast<float>(into.width), hh = 0.5f * static_cast<float>(into.height);
    const float ax = m->m[0][0] * hw, bx = m->m[1][0] * hw, cx = (m->m[3][0] + 1.0f) * hw;
    const float ay = -m->m[0][1] * hh, by = -m->m[1][1] * hh, cy = (1.0f - m->m[3][1]) * hh;
    FrameDamage::RunHash hash(h, count * stride);
    const PairPixels pixels{_mm_setr_ps(ax, ay, ax, ay), _mm_setr_ps(bx, by, bx, by),
                            _mm_setr_ps(cx, cy, cx, cy)};
    QuadBoxesAndHash(vertex, count / 4, pixels, damage, hash);
    damage.EndDraw(FrameDamage::Mix(hash.Finish(), 0x51ADull), into, false, slowDraws);
    return true;
}
#endif

GEResultEnum Render::SetSlowDraws(bool on)
{
    if (on == slowDraws)
        return GE_OK;
    // A batch holds draws of one kind only.
    const GEResultEnum result = FlushBatch();
    slowDraws = on;
    return result;
}

void Render::DropRepeatedFrame()
{
    batch = Batch{};
    commands.Rewind();
    frameRepeats = false;
    frameRecorded = false;
}

bool Render::RecordTarget(Texture* target)
{
    if (target)
        return commands.PutCode(Command::SetRenderTarget) && commands.PutAddress(target);
    return commands.PutCode(Command::SetBackBuffer);
}

GEResultEnum Render::Clear(const float* rgba, float z)
{
    GEResultEnum result = FlushBatch();
    if (result != GE_OK)
        return result;
    if (recordedTarget != requested.target || resendAll) {
        if (!RecordTarget(requested.target))
            return GE_FAIL;
        recordedTarget = requested.target;
        dirty = true;
    }
    const bool ok = commands.PutCode(Command::Clear) && commands.PutU32(1) &&
                    commands.PutBytes(rgba, 4 * sizeof(float)) && commands.PutFloat(z) && commands.PutU32(0);
    if (ok && repeatCheck && inScene) {
        u64 h = FrameDamage::Hash(MixValue(0, requested.target), rgba, 4 * sizeof(float));
        damage.AddWholeTarget();
        damage.EndDraw(MixValue(h, z), SurfaceOf(requested.target), true);
    }
    return ok ? GE_OK : GE_FAIL;
}

GEResultEnum Render::BeginScene()
{
    inScene = true;
    // Before the frame's first draw: what it draws of a released texture decodes again,
    // and the release makes the frame no repeat of the last.
    ReleaseIdleTextures();
    ++framesBegun;
    if (!commands.PutCode(Command::BeginScene))
        return GE_FAIL;
    // Every cache is begun even after a failure, so that none is left out of the frame.
    const GEResultEnum result = StepAllCaches(&BufferDoubleCacheBase::BeginFrame);
    if (result != GE_OK)
        return result;
    if (caps.resetStateAtSceneStart) {
        if (applied.shader && applied.shader->MarkAllChanged() != GE_OK)
            return GE_FAIL;
        ResetState();
    }
    frameRepeats = false;
    frameRecorded = false;
    slowDraws = false;
    GetBackBufferSize(sceneWidth, sceneHeight);
    if (repeatCheck) {
        // The frame records all of its state first, so that a replay cut to a part of
        // the screen can run it again from the start.
        InvalidateAppliedState();
        damage.BeginFrame(0, deviceEpoch, sceneWidth, sceneHeight);
    }
    return GE_OK;
}

GEResultEnum Render::EndScene()
{
    // The last batch is recorded while its buffers are still locked, for the damage;
    // every cache is ended even after a failure, so that none stays locked or in its
    // frame, and the scene is closed in the stream either way.
    const GEResultEnum flushed = FlushBatch();
    inScene = false;
    const GEResultEnum result = StepAllCaches(&BufferDoubleCacheBase::EndFrame);
    if (flushed != GE_OK)
        return flushed;
    if (!commands.PutCode(Command::EndScene))
        return GE_FAIL;
    if (repeatCheck && result == GE_OK) {
        damage.EndFrame();
        frameRecorded = true;
        frameRepeats = damage.Repeats();
    }
    return result;
}

GEResultEnum Render::StepAllCaches(GEResultEnum (BufferDoubleCacheBase::*step)())
{
    GEResultEnum result = GE_OK;
    auto run = [&result, step](BufferDoubleCacheBase* cache) {
        if (cache && (cache->*step)() != GE_OK)
            result = GE_FAIL;
    };
    for (auto& cache : vertexCaches)
        run(cache.get());
    run(indexCache16.get());
    run(indexCache32.get());
    return result;
}

GEResultEnum Render::Present()
{
    return commands.PutCode(Command::Present) ? GE_OK : GE_FAIL;
}

GEResultEnum Render::CopyState(RenderState* source)
{
    if (!source)
        return GE_FAIL;
    currentSource = source;

    // Scale and offset belong to the target and change only with it.
    if (requested.target != source->target) {
        requested.target = source->target;
        requested.scaleX = source->scaleX;
        requested.scaleY = source->scaleY;
        requested.offsetX = source->offsetX;
        requested.offsetY = source->offsetY;
        dirty = true;
    }
    auto copy = [this](auto& to, const auto& from) {
        if (to != from) {
            to = from;
            dirty = true;
        }
    };
    copy(requested.shader, source->shader);
    copy(requested.vertexBuffer, source->vertexBuffer);
    copy(requested.indexBuffer, source->indexBuffer);
    copy(requested.blendMode, source->blendMode);
    copy(requested.scissorEnabled, source->scissorEnabled);
    if (requested.scissorEnabled && !SameRect(requested.scissorRect, source->scissorRect)) {
        AssignFourWords(requested.scissorRect, source->scissorRect);
        dirty = true;
    }
    copy(requested.depthTest, source->depthTest);
    // The write flag matters only while the test is on.
    if (requested.depthTest)
        copy(requested.depthWrite, source->depthWrite);
    return GE_OK;
}

GEResultEnum Render::ApplyState()
{
    if (dirty) {
        if ((recordedTarget != requested.target || resendAll) && !RecordTarget(requested.target))
            return GE_FAIL;
        const bool targetChanged = applied.target != requested.target;
        const bool full = (targetChanged && caps.resendStateAfterTargetChange) || resendAll;
        const bool scissorAgain = targetChanged && caps.resendScissorAfterTargetChange;
        applied.target = requested.target;
        applied.scaleX = requested.scaleX;
        applied.scaleY = requested.scaleY;
        applied.offsetX = requested.offsetX;
        applied.offsetY = requested.offsetY;
        recordedTarget = requested.target;

        if (applied.shader != requested.shader || full) {
            if (!commands.PutCode(Command::SetShader) || !commands.PutAddress(requested.shader))
                return GE_FAIL;
            if (applied.shader && applied.shader->MarkAllChanged() != GE_OK)
                return GE_FAIL;
            if (requested.shader) {
                if (resendAll && requested.shader->MarkAllChanged() != GE_OK)
                    return GE_FAIL;
                if (requested.shader->OnBind() != GE_OK)
                    return GE_FAIL;
            }
            applied.shader = requested.shader;
        }

        if (applied.vertexBuffer != requested.vertexBuffer || full) {
            VertexBufferImpl* next = requested.vertexBuffer;
            const bool formatChanged = next && (resendAll || !applied.vertexBuffer ||
                                                applied.vertexBuffer->GetFormatId() != next->GetFormatId());
            if (formatChanged &&
                (!commands.PutCode(Command::SetVertexFormat) || !commands.PutU32(next->GetFormatId())))
                return GE_FAIL;
            if (!commands.PutCode(Command::SetVertexStream) || !commands.PutAddress(next))
                return GE_FAIL;
            applied.vertexBuffer = next;
        }

        if (applied.indexBuffer != requested.indexBuffer || full) {
            if (!commands.PutCode(Command::SetIndices) || !commands.PutAddress(requested.indexBuffer))
                return GE_FAIL;
            applied.indexBuffer = requested.indexBuffer;
        }

        if (applied.blendMode != requested.blendMode || full) {
            if (!commands.PutCode(Command::SetBlendMode) || !commands.PutU32(requested.blendMode))
                return GE_FAIL;
            applied.blendMode = requested.blendMode;
        }

        if (applied.scissorEnabled != requested.scissorEnabled || full || scissorAgain) {
            if (!commands.PutCode(Command::EnableScissor) || !commands.PutU8(requested.scissorEnabled))
                return GE_FAIL;
            applied.scissorEnabled = requested.scissorEnabled;
        }

        if ((requested.scissorEnabled && !SameRect(applied.scissorRect, requested.scissorRect)) || full ||
            scissorAgain) {
            int rect[4];
            if (ToDeviceRect(requested.scissorRect, rect) != GE_OK ||
                !commands.PutCode(Command::SetScissorRect))
                return GE_FAIL;
            for (int v : rect)
                if (!commands.PutI32(v))
                    return GE_FAIL;
            AssignFourWords(applied.scissorRect, requested.scissorRect);
        }

        if (applied.depthTest != requested.depthTest || full ||
            (requested.depthTest && (applied.depthWrite != requested.depthWrite || full))) {
            if (!commands.PutCode(Command::SetDepth) || !commands.PutU8(requested.depthTest))
                return GE_FAIL;
            if (requested.depthTest && !commands.PutU8(requested.depthWrite))
                return GE_FAIL;
            applied.depthTest = requested.depthTest;
            if (requested.depthTest)
                applied.depthWrite = requested.depthWrite;
        }
        dirty = false;
        resendAll = false;
    }

    if (requested.shader && requested.shader->IsDirty()) {
        if (!commands.PutCode(Command::ShaderVariables) || !commands.PutAddress(requested.shader))
            return GE_FAIL;
        if (GEResultEnum result = requested.shader->WriteVariables(commands))
            return result;
    }
    if (repeatCheck)
        stateHash = StateHash();
    return GE_OK;
}

GEResultEnum Render::FlushBatch()
{
    if (batch.count != 0) {
        if (repeatCheck && inScene)
            RecordDraw();
        bool ok;
        if (batch.indexed) {
            const u32 indexSize = applied.indexBuffer ? applied.indexBuffer->GetIndexSize() : 0;
            ok = commands.PutCode(Command::DrawIndexed) && commands.PutU32(batch.type) &&
                 commands.PutU32(indexSize) && commands.PutU32(batch.start) && commands.PutU32(batch.count) &&
                 commands.PutU32(batch.minVertex) && commands.PutU32(batch.vertexSpan);
        } else {
            ok = commands.PutCode(Command::Draw) && commands.PutU32(batch.type) &&
                 commands.PutU32(batch.start) && commands.PutU32(batch.count);
        }
        if (!ok)
            return GE_FAIL;
    }
    batch = Batch{};
    return GE_OK;
}

GEResultEnum Render::Draw(u32 type, u32 startVertex, u32 primitiveCount)
{
    if (type >= NoPrimitive) {
        GE_LOG(L"Render::Draw: unknown primitive type %u.\n") << type;
        return GE_FAIL;
    }
    const bool pending = IsPending();
    if (!pending && ExtendsBatch(false, type, startVertex)) {
        batch.count += primitiveCount;
        batch.joinAt += u64(primitiveCount) * VerticesPerPrimitive(type);
        return GE_OK;
    }
    return StartBatch(Batch{false, type, startVertex, primitiveCount, 0, 0}, pending);
}

GEResultEnum Render::StartIndexed(u32 type, u32 startIndex, u32 primitiveCount, u32 minVertex, u32 vertexSpan)
{
    if (type >= NoPrimitive) {
        GE_LOG(L"Render::DrawIndexed: unknown primitive type %u.\n") << type;
        return GE_FAIL;
    }
    // DrawIndexed widened the open batch already when it could: this draw starts one.
    return StartBatch(Batch{true, type, startIndex, primitiveCount, minVertex, vertexSpan}, IsPending());
}

GEResultEnum Render::StartBatch(const Batch& next, bool pending)
{
    GEResultEnum result = FlushBatch();
    if (result != GE_OK)
        return result;
    if (pending) {
        result = ApplyState();
        if (result != GE_OK)
            return result;
    }
    batch = next;
    // Strips and fans (no fixed vertex count) never join a batch.
    const u32 perPrimitive = VerticesPerPrimitive(batch.type);
    batch.joinAt =
        perPrimitive != 0 && batch.count != 0 ? u64(batch.start) + u64(batch.count) * perPrimitive : kNoJoin;
    if (repeatCheck && inScene)
        PrefetchBatch();
    return GE_OK;
}

void Render::PrefetchBatch() const
{
    const VertexBufferImpl* vertices = applied.vertexBuffer;
    const u8* data = vertices ? vertices->GetLockedData() : nullptr;
    if (!data)
        return;
    const u64 first = batch.indexed ? batch.minVertex : batch.start;
    const u64 count = batch.indexed ? batch.vertexSpan : VerticesOf(batch.type, batch.count);
    if (first + count > vertices->GetCapacity())
        return;
    const u64 stride = vertices->GetElementSize();
    const u64 bytes = std::min<u64>(count * stride, kPrefetchBytes);
    const u8* at = data + first * stride;
    for (u64 offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(at + offset);
}

void Render::DiscardCommands()
{
    batch = Batch{};
    commands.Rewind();
    frameRepeats = false;
    frameRecorded = false;
    damage.Forget();
    // State commands recorded since the last replay are gone with the rest.
    InvalidateAppliedState();
}

void Render::InvalidateAppliedState()
{
    resendAll = true;
    dirty = true;
}

GEResultEnum Render::ExecuteCommands()
{
    // A batch still open belongs to this frame's vertices.
    GEResultEnum result = FlushBatch();
    if (result == GE_OK)
        result = commands.PutCode(Command::End) ? GE_OK : GE_FAIL;
    // A frame that changed in places is replayed there only, over the picture the back
    // buffer kept. Without a scissor test a place cannot be cut out: the frame is drawn whole.
    static const std::vector<FrameDamage::Rect> kWhole;
    const std::vector<FrameDamage::Rect>& places =
        frameRecorded && caps.scissorTest ? damage.Damage() : kWhole;
    if (result == GE_OK)
        result = commands.Rewind() ? GE_OK : GE_FAIL;
    if (result == GE_OK) {
        presentedDamage = places.empty() ? nullptr : &places;
        result = ReplayCommands(!places.empty());
        presentedDamage = nullptr;
    }
    // A replay cut short inside a scene must close it on the device, or every later
    // BeginScene is refused and the screen never changes again.
    if (deviceInScene) {
        (void)DoEndScene(); // best effort: the replay's own result is what is told
        deviceInScene = false;
    }
    // The next frame records from the start whatever happened, so that a failure
    // is not replayed again behind every later frame. After a failure the device
    // missed part of the state, so all of it is recorded again.
    if (result != GE_OK)
        InvalidateAppliedState();
    replayOnlySlow = result == GE_OK && frameRecorded && !places.empty() && damage.ChangedOnlySlowly();
    // What the device now shows is this replay's frame, when it was one whole scene.
    if (result == GE_OK && frameRecorded)
        damage.FrameReplayed();
    else
        damage.Forget();
    frameRecorded = false;
    frameRepeats = false;
    if (!commands.Rewind())
        return GE_FAIL;
    return result;
}

GEResultEnum Render::CutScissor(const FrameDamage::Rect& place)
{
    int rect[4] = {place.x, place.y, place.w, place.h};
    if (replayScissorOn) {
        const int x0 = std::max(rect[0], replayScissorRect[0]), y0 = std::max(rect[1], replayScissorRect[1]);
        const int x1 = std::min(rect[0] + rect[2], replayScissorRect[0] + replayScissorRect[2]);
        const int y1 = std::min(rect[1] + rect[3], replayScissorRect[1] + replayScissorRect[3]);
        rect[0] = x0;
        rect[1] = y0;
        rect[2] = std::max(0, x1 - x0);
        rect[3] = std::max(0, y1 - y0);
    }
    return DoSetScissorRect(rect);
}

GEResultEnum Render::ReplayCommands(bool cut)
{
    // Cut to places, the device's scissor is each place of the draw's surface in turn,
    // cut by the stream's own while that is on; the stream's is what the device keeps
    // once the frame is done. The places do not overlap, so no pixel is drawn twice by
    // one draw.
    if (cut) {
        if (GEResultEnum result = DoEnableScissor(1))
            return result;
    }
    // Clears and draws of the scene, counted as the frame's damage counted them.
    size_t drawIndex = 0;
    for (;;) {
        u32 code = 0;
        if (!commands.GetU32(&code)) {
            GE_LOG(L"Render::ExecuteCommands: the command stream ends without its end code.\n");
            return GE_FAIL;
        }
        GEResultEnum result = GE_OK;
        bool ok = true;
        switch (static_cast<Command>(code)) {
        case Command::Clear: {
            u32 flags = 0, stencil = 0;
            float rgba[4];
            float z = 0.0f;
            ok = commands.GetU32(&flags) && commands.GetBytes(rgba, sizeof rgba) && commands.GetFloat(&z) &&
                 commands.GetU32(&stencil);
            if (ok && !cut)
                result = DoClear(flags, rgba, z, stencil);
            const std::vector<FrameDamage::Rect>* places = cut ? &damage.PlacesOf(drawIndex) : nullptr;
            for (size_t i = 0; ok && places && i < places->size() && result == GE_OK; ++i) {
                const FrameDamage::Rect& place = (*places)[i];
                if (place.w > 0 && place.h > 0) {
                    result = CutScissor(place);
                    if (result == GE_OK)
                        result = DoClear(flags, rgba, z, stencil);
                }
            }
            ++drawIndex;
            break;
        }
        case Command::BeginScene:
            drawIndex = 0;
            result = DoBeginScene();
            deviceInScene = result == GE_OK;
            break;
        case Command::EndScene:
            // The device keeps the stream's scissor, as a whole replay leaves it.
            if (cut) {
                result = DoEnableScissor(replayScissorOn);
                if (result == GE_OK && replayScissorOn)
                    result = DoSetScissorRect(replayScissorRect);
            }
            if (result == GE_OK)
                result = DoEndScene();
            deviceInScene = deviceInScene && result != GE_OK;
            break;
        case Command::Present:
            result = DoPresent();
            break;
        case Command::SetRenderTarget:
            ok = ReplayOperand(commands, this, &Render::DoSetRenderTarget, &result);
            break;
        case Command::SetBackBuffer:
            result = DoSetRenderTarget(nullptr);
            break;
        case Command::SetShader:
            ok = ReplayOperand(commands, this, &Render::DoSetShader, &result);
            break;
        case Command::ShaderVariables: {
            ShaderImpl* shader = nullptr;
            ok = ReadOperand(commands, &shader) && shader;
            if (ok)
                result = shader->ReadAndApplyVariables(commands);
            break;
        }
        case Command::SetVertexFormat:
            ok = ReplayOperand(commands, this, &Render::DoSetVertexFormat, &result);
            break;
        case Command::SetVertexStream:
            ok = ReplayOperand(commands, this, &Render::DoSetVertexStream, &result);
            break;
        case Command::SetIndices:
            ok = ReplayOperand(commands, this, &Render::DoSetIndices, &result);
            break;
        case Command::SetBlendMode:
            ok = ReplayOperand(commands, this, &Render::DoSetBlendMode, &result);
            break;
        case Command::EnableScissor: {
            u8 on = 0;
            ok = ReadOperand(commands, &on);
            // Cut to places, the next clear or draw sets the scissor it needs.
            if (ok) {
                replayScissorOn = on != 0;
                if (!cut)
                    result = DoEnableScissor(on);
            }
            break;
        }
        case Command::SetScissorRect: {
            i32 rect[4];
            ok = commands.GetBytes(rect, sizeof rect);
            if (ok) {
                for (int i = 0; i < 4; ++i)
                    replayScissorRect[i] = rect[i];
                if (!cut)
                    result = DoSetScissorRect(replayScissorRect);
            }
            break;
        }
        case Command::SetDepth: {
            u8 test = 0, write = 0;
            ok = commands.GetU8(&test) && (test == 0 || commands.GetU8(&write));
            if (ok)
                result = DoSetDepth(test, write);
            break;
        }
        case Command::Draw: {
            u32 type = 0, start = 0, count = 0;
            ok = commands.GetU32(&type) && commands.GetU32(&start) && commands.GetU32(&count);
            if (ok && !cut)
                result = DoDrawPrimitive(type, start, count);
            const std::vector<FrameDamage::Rect>* places = cut ? &damage.PlacesOf(drawIndex) : nullptr;
            for (size_t i = 0; ok && places && i < places->size() && result == GE_OK; ++i) {
                if (damage.Touches(drawIndex, (*places)[i])) {
                    result = CutScissor((*places)[i]);
                    if (result == GE_OK)
                        result = DoDrawPrimitive(type, start, count);
                }
            }
            ++drawIndex;
            break;
        }
        case Command::DrawIndexed: {
            u32 v[6];
            ok = commands.GetBytes(v, sizeof v);
            if (ok && !cut)
                result = DoDrawIndexedPrimitive(v[0], v[1], v[2], v[3], v[4], v[5]);
            const std::vector<FrameDamage::Rect>* places = cut ? &damage.PlacesOf(drawIndex) : nullptr;
            for (size_t i = 0; ok && places && i < places->size() && result == GE_OK; ++i) {
                if (damage.Touches(drawIndex, (*places)[i])) {
                    result = CutScissor((*places)[i]);
                    if (result == GE_OK)
                        result = DoDrawIndexedPrimitive(v[0], v[1], v[2], v[3], v[4], v[5]);
                }
            }
            ++drawIndex;
            break;
        }
        case Command::End:
            return GE_OK;
        default:
            break; // unused codes carry nothing
        }
        if (!ok) {
            GE_LOG(L"Render::ExecuteCommands: command %u is cut short.\n") << code;
            return GE_FAIL;
        }
        if (result != GE_OK)
            return result;
    }
}

GEResultEnum Render::LoadTexture(const std::wstring& name, file::ImageContainer* container, Image** out,
                                 base::ImageInfo* info)
{
    const std::wstring key = container ? container->GetRootPath() + name : name;
    resource::ResourceHandle<resource::ResourceTexture> texture =
        resource::ResourceManager::Get<resource::ResourceTexture>(key);
    if (!texture)
        return GE_FAIL;
    texture->renderer = this;
    if (container) {
        texture->container = container;
        texture->nameInContainer = name;
    }
    if (!texture->IsLoaded()) {
        if (const GEResultEnum result = texture->Load(); result != GE_OK)
            return result;
    }
    *out = new Image(texture);
    if (info)
        *info = static_cast<const base::ImageInfo&>(*texture);
    return GE_OK;
}

} // namespace render
