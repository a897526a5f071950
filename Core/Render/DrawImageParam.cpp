#include "Core/Render/DrawImageParam.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/DrawParam.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Render.h"
#include "Core/Render/ShaderImpl.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/ShaderVariable.h"
#include "Core/Render/Texture.h"
#include "Core/Render/Vertex.h"
#include <cstddef>
#include <cstring>
#include <utility>

namespace render {

namespace {

// Corner offset of an aligned side: 0 left/top, 1 right/bottom, 2 centre.
float AlignedStart(u32 align, float size)
{
    if (align == 1)
        return -size;
    if (align == 2)
        return -size * 0.5f;
    return 0.0f;
}

u32 Bits(float f)
{
    u32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The source rectangle is the whole image, which has a size: compared bit for bit, as
// most draws are. A rectangle that differs only in the sign of a zero takes the general
// path, to the same corners.
bool IsWholeImage(float x, float y, float w, float h, float imageW, float imageH)
{
    const u32 differs = Bits(x) | Bits(y) | (Bits(w) ^ Bits(imageW)) | (Bits(h) ^ Bits(imageH));
    return differs == 0 && Bits(imageW) != 0 && Bits(imageH) != 0;
}

constexpr int kPrefetchAhead = 32 * 4 * sizeof(SVertex2D);

// Whether a request's body and transform leave the whole image only moved, to (*x, *y).
bool OnlyMovedWhole(const DrawImageParam& p, const DrawParam& request, float* x, float* y)
{
    if ((p.hAlign | p.vAlign | p.flipX | p.flipY) || !request.GetTranslation(x, y))
        return false;
    const float imageW = static_cast<float>(p.image->GetWidth());
    const float imageH = static_cast<float>(p.image->GetHeight());
    return IsWholeImage(p.srcX, p.srcY, p.srcW, p.srcH, imageW, imageH);
}

} // namespace

bool DrawImageParam::DrawInRun(Graphics& g, Image& image, float moveX, float moveY)
{
    // Packed first, while nothing else is held: a colour or tint that changed is packed
    // by a call, as the general path would pack it.
    const u32 diffuse = g.GetPackedColor();
    const u32 specular = g.GetPackedTint();
    const Graphics::SpriteRun& run = g.spriteRun;
    const RenderState& state = g.state;
    Render* render = g.render;
    // The epoch first: the run's buffers, shader and program may be gone when it changed
    // (a shader's new program is a device change too). The state and the context still
    // name what the run recorded, none of them null.
    if (run.epoch != render->GetDeviceEpoch() || state.vertexBuffer != run.vertices ||
        state.indexBuffer != run.indices || g.texturedShader != run.shader || state.shader != run.program ||
        g.dirty || g.transform)
        return false;
    // The whole image, which has a size, as an image draw's source rectangle starts.
    const int width = image.GetWidth(), height = image.GetHeight();
    if (width == 0 || height == 0)
        return false;
    if (const resource::ResourceTexture* texture = image.GetResource(); texture && texture->inAtlas)
        return false;
    // A texture or projection other than the shader's would leave its values pending,
    // which ends the batch: the general path sets them. The same texture is noted as
    // used, as setting it again notes it.
    const ShaderTextured* shader = run.shader;
    const ShaderTextureVariable<1>* sampler = shader->GetTextureVariable();
    const ShaderScalarPointer<math::Matrix4, 1>* projection = shader->GetMatrixVariable();
    Texture* texture = image.GetTexture();
    if ((sampler && sampler->GetValue() != texture) || (projection && projection->GetValue() != g.projection))
        return false;
    if (sampler && texture)
        texture->NoteUse();
    VertexBufferImpl* vertices = run.vertices;
    IndexBufferImpl* indices = run.indices;
    const u32 first = vertices->GetUsed();
    if (!render->ContinuesTriangles(&state, indices->GetUsed(), first))
        return false;
    auto* v = static_cast<SVertex2D*>(vertices->TakeAll(4));
    if (!v)
        return false;
    auto* index = static_cast<u16*>(indices->TakeAll(6));
    if (!index) {
        vertices->GiveBack(4);
        return false;
    }
    render->WidenTriangles(2, 4);
    __builtin_prefetch(reinterpret_cast<const char*>(v) + kPrefetchAhead, 1, 3);
    __builtin_prefetch(reinterpret_cast<const char*>(v) + kPrefetchAhead + 64, 1, 3);
    // Each corner in two 16-byte halves, its position and then its colours and texture
    // coordinates: the same bytes as the general path's, in a quarter of the stores.
    using Floats = float __attribute__((vector_size(16)));
    using Words = u32 __attribute__((vector_size(16)));
    constexpr u32 kOne = 0x3F800000u; // 1.0f
    const Words colours = {diffuse, specular, 0u, 0u};
    // The general path's sums, in its order, less its additions to a zero that give the
    // same bits: the other term is the size, never 0, or the move, whose sum with a zero
    // differs from it only for -0, which the half subtracted makes -0.5 either way.
    const float srcW = static_cast<float>(width), srcH = static_cast<float>(height);
    const float x0 = moveX - 0.5f, x1 = (srcW + moveX) - 0.5f;
    const float y0 = moveY - 0.5f, y1 = (srcH + moveY) - 0.5f;
    const Floats positions[4] = {
        {x0, y0, 0.0f, 1.0f}, {x1, y0, 0.0f, 1.0f}, {x1, y1, 0.0f, 1.0f}, {x0, y1, 0.0f, 1.0f}};
    const Words rest[4] = {colours, colours | Words{0u, 0u, kOne, 0u}, colours | Words{0u, 0u, kOne, kOne},
                           colours | Words{0u, 0u, 0u, kOne}};
    static_assert(offsetof(SVertex2D, diffuse) == 16 && offsetof(SVertex2D, v) == 28);
    auto* bytes = reinterpret_cast<unsigned char*>(v);
    for (int i = 0; i < 4; ++i) {
        std::memcpy(bytes + 32 * i, &positions[i], 16);
        std::memcpy(bytes + 32 * i + 16, &rest[i], 16);
    }
    WriteQuadIndices(index, static_cast<u16>(first));
    return true;
}

GEResultEnum DrawImageParam::Draw(DrawParam& request)
{
    if (!graphics || !render || !image)
        return GE_FAIL;
    if (float x = 0.0f, y = 0.0f; state == &graphics->state && render == graphics->render &&
                                  OnlyMovedWhole(*this, request, &x, &y) &&
                                  DrawInRun(*graphics, *image, x, y))
        return GE_OK;
    BufferDoubleCache<VertexBuffer<SVertex2D>>* cache = GetVertexCache<SVertex2D>(*render);
    BufferDoubleCache<IndexBuffer<u16>>* indexCache = render->GetIndexCache16();
    ShaderTextured* shader = graphics->texturedShader;
    if (!cache || !indexCache || !shader || !shader->GetProgram())
        return GE_FAIL;
    SVertex2D* v = nullptr;
    u16* index = nullptr;
    BufferLease<VertexBuffer<SVertex2D>> lease;
    BufferLease<IndexBuffer<u16>> indexLease;
    GEResultEnum result = cache->Lease(4, &v, &lease);
    if (result != GE_OK)
        return result;
    result = indexCache->Lease(6, &index, &indexLease);
    if (result != GE_OK)
        return result;
    // A frame's vertices go to memory that the driver's work of the last frame pushed
    // out of the cache. Asking now for the two lines that the quad 32 draws ahead will
    // fill lets a run of sprites store without waiting for each line to arrive.
    __builtin_prefetch(reinterpret_cast<const char*>(v) + kPrefetchAhead, 1, 3);
    __builtin_prefetch(reinterpret_cast<const char*>(v) + kPrefetchAhead + 64, 1, 3);

    float x0 = 0.0f, y0 = 0.0f;
    if (hAlign | vAlign) {
        x0 = AlignedStart(hAlign, srcW);
        y0 = AlignedStart(vAlign, srcH);
    }
    float x1 = x0 + srcW;
    float y1 = y0 + srcH;
    // A quad that is only moved, with no context transform, is moved and snapped as its
    // corners are written: the same sums in the same order as moving and snapping after.
    float moveX = 0.0f, moveY = 0.0f;
    const bool placed = !graphics->transform && request.GetTranslation(&moveX, &moveY);
    if (placed) {
        x0 = (x0 + moveX) - 0.5f;
        x1 = (x1 + moveX) - 0.5f;
        y0 = (y0 + moveY) - 0.5f;
        y1 = (y1 + moveY) - 0.5f;
    }
    const float imageW = static_cast<float>(image->GetWidth());
    const float imageH = static_cast<float>(image->GetHeight());
    float ua = 0.0f, ub = 1.0f, va = 0.0f, vb = 1.0f;
    if (!IsWholeImage(srcX, srcY, srcW, srcH, imageW, imageH)) {
        ua = imageW != 0.0f ? srcX / imageW : 0.0f;
        ub = imageW != 0.0f ? (srcX + srcW) / imageW : 0.0f;
        va = imageH != 0.0f ? srcY / imageH : 0.0f;
        vb = imageH != 0.0f ? (srcY + srcH) / imageH : 0.0f;
    }
    if (flipX | flipY) {
        if (flipX)
            std::swap(ua, ub);
        if (flipY)
            std::swap(va, vb);
    }
    const u32 diffuse = graphics->GetPackedColor();
    const u32 specular = graphics->GetPackedTint();
    v[0] = SVertex2D{x0, y0, 0.0f, 1.0f, diffuse, specular, ua, va};
    v[1] = SVertex2D{x1, y0, 0.0f, 1.0f, diffuse, specular, ub, va};
    v[2] = SVertex2D{x1, y1, 0.0f, 1.0f, diffuse, specular, ub, vb};
    v[3] = SVertex2D{x0, y1, 0.0f, 1.0f, diffuse, specular, ua, vb};
    WriteQuadIndices(index, static_cast<u16>(lease.start));

    // An atlas member's coordinates are fractions of its rectangle in the atlas.
    if (const resource::ResourceTexture* texture = image->GetResource(); texture && texture->inAtlas) {
        for (int i = 0; i < 4; ++i) {
            v[i].u = v[i].u * texture->du + texture->u;
            v[i].v = v[i].v * texture->dv + texture->v;
        }
    }

    if (!placed) {
        const VertexFormat& format = SVertex2D::Format();
        result = request.ApplyTransform(v, format, 4);
        if (result != GE_OK)
            return result;
        if (graphics->transform) {
            result = graphics->transform->TransformVertices(v, format, 4);
            if (result != GE_OK)
                return result;
        }
        Graphics::SnapVertices(v, format, 4);
    }

    // The state goes to the render again only when it changed: a run of sprites from
    // the same buffers and program hands it over once.
    VertexBufferImpl* vertexBuffer = lease.buffer->GetDevice();
    IndexBufferImpl* indexBuffer = indexLease.buffer->GetDevice();
    ShaderImpl* program = shader->GetProgram();
    if (state->vertexBuffer != vertexBuffer || state->indexBuffer != indexBuffer ||
        state->shader != program) {
        state->vertexBuffer = vertexBuffer;
        state->indexBuffer = indexBuffer;
        state->shader = program;
        graphics->dirty = 1;
    }
    result = graphics->HandOverState();
    if (result != GE_OK)
        return result;
    result = shader->SetTexture(image->GetTexture());
    if (result != GE_OK)
        return result;
    shader->SetMatrix(graphics->projection);
    graphics->spriteRun =
        Graphics::SpriteRun{vertexBuffer, indexBuffer, shader, program, render->GetDeviceEpoch()};
    return render->DrawIndexed(Render::TriangleList, indexLease.start, 2, lease.start, 4);
}

} // namespace render
