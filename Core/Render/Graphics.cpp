/*
 * Builds the drawing context for either the back buffer or a render target and turns its calls
 * into draw requests. Each constructor copies the destination's screen scale, offset and
 * projection into the context's state, and the render-target constructor also begins a scene when
 * none is open, which the destructor ends and replays. Setters change the blend mode, colour mode
 * and colour. Image, line and rectangle calls fill a request body with this context, its render
 * and its state, and line and rectangle calls first lease vertices and indices from the renderer's
 * caches. A request is marked invalid when its image or buffer is missing.
 */
#include "Core/Render/Graphics.h"
#include "Core/Base/Log.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Color.h"
#include "Core/Render/Render.h"
#include "Core/Render/RenderTarget.h"
#include "Core/Render/Shader.h"
#include "Core/Render/ShaderImpl.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Texture.h"
#include "Core/Render/Vertex.h"
#include <cmath>
#include <cstring>

namespace render {

Graphics::Graphics(Render* render, const GraphicsShaders& shaders)
    : render(render), geomShader(shaders.geom), texturedShader(shaders.mult), multShader(shaders.mult),
      tintShader(shaders.tint)
{
    // Blend mode 1 is the starting mode, and dirty starts at 1, so the first HandOverState forces
    // this state onto the render.
    state.blendMode = 1;
    // Without a render, the scale, offset and projection keep their defaults and projection stays
    // null.
    if (render) {
        state.scaleX = render->GetScreenScaleX();
        state.scaleY = render->GetScreenScaleY();
        state.offsetX = render->GetScreenOffsetX();
        state.offsetY = render->GetScreenOffsetY();
        // The context points at the render's projection, so image and custom draws see whatever
        // that projection holds when they run.
        projection = &render->GetProjection();
    }
}

Graphics::Graphics(RenderTarget* renderTarget, const GraphicsShaders& shaders)
    : target(renderTarget), geomShader(shaders.geom), texturedShader(shaders.mult), multShader(shaders.mult),
      tintShader(shaders.tint)
{
    state.blendMode = 1;
    // The renderer comes from the target's texture. A target without a texture, or a texture
    // without a renderer, leaves the context with no render and no scene.
    Texture* texture = target ? target->GetTexture() : nullptr;
    render = texture ? texture->GetRenderer() : nullptr;
    if (!render)
        return;
    if (!render->IsInScene()) {
        // Opened even when the begin fails, so that the destructor closes what it began.
        openedScene = 1;
        sceneResult = render->BeginScene();
        if (sceneResult != GE_OK)
            GE_LOG(L"A scene on a render target could not begin.\n");
    }
    // Draws are redirected to the target's texture and use the target's own scale, offset and
    // projection instead of the screen's.
    state.target = texture;
    state.scaleX = target->screenScaleX;
    state.scaleY = target->screenScaleY;
    state.offsetX = target->screenOffsetX;
    state.offsetY = target->screenOffsetY;
    projection = &target->projection;
}

Graphics::~Graphics()
{
    // Only a context that began the scene ends it, so a render-target context made inside an
    // already open scene leaves that scene to its owner.
    if (openedScene && render) {
        // Replayed even after a failed end, which leaves nothing open on the device.
        const GEResultEnum ended = render->EndScene();
        // ExecuteCommands runs before either result is checked, so the recorded commands are
        // replayed even when EndScene failed, and either failure gives one log line.
        if (render->ExecuteCommands() != GE_OK || ended != GE_OK)
            GE_LOG(L"A scene on a render target could not be drawn.\n");
    }
}

GEResultEnum Graphics::SetBlendMode(u32 mode)
{
    // The mode is only stored here; setting dirty makes the next HandOverState force the whole
    // state onto the render.
    state.blendMode = mode;
    dirty = 1;
    return GE_OK;
}

GEResultEnum Graphics::SetColorMode(u32 mode)
{
    // Repeating the current mode, or passing anything but Multiply or Tint, leaves texturedShader
    // and colorMode alone and still reports GE_OK.
    if (mode == colorMode)
        return GE_OK;
    if (mode == Multiply)
        texturedShader = multShader;
    else if (mode == Tint)
        texturedShader = tintShader;
    else
        return GE_OK;
    colorMode = mode;
    return GE_OK;
}

void Graphics::SetColor(float r, float g, float b, float a)
{
    // The colour is only stored here; GetPackedColor repacks it on the next draw that asks,
    // because its bits no longer match the last packed colour.
    color = math::Point4{r, g, b, a};
}

GEResultEnum Graphics::Clear(const float* rgba, float z)
{
    RenderState& requested = render->GetRequestedState();
    // Only the target and its screen mapping are copied into the render's requested state, and
    // only when the target differs, so the other requested fields are left as they were before the
    // clear.
    if (requested.target != state.target) {
        requested.target = state.target;
        requested.scaleX = state.scaleX;
        requested.scaleY = state.scaleY;
        requested.offsetX = state.offsetX;
        requested.offsetY = state.offsetY;
        render->MarkDirty();
    }
    return render->Clear(rgba, z);
}

u32 Graphics::PackColor(float r, float g, float b, float a)
{
    return ColorToArgb(r, g, b, a);
}

u32 Graphics::PackTint(float t)
{
    // ColorToArgb puts t, scaled to 0..255 and clamped, in the low byte; the shift moves it to
    // green and its complement goes in blue. For example, t = 1 gives 0x0000FF00, and t = 0 gives
    // 0x000000FF, which is the initial packedTint.
    const u32 weight = ColorToArgb(0.0f, 0.0f, t, 0.0f);
    return weight << 8 | (255 - weight);
}

void Graphics::SnapVertices(void* vertices, const VertexFormat& format, u32 count)
{
    const u32 components = format.position.components;
    if (components < 2)
        return;
    // v walks the position field of each vertex by the format's stride, and memcpy reads and
    // writes the floats without needing them aligned.
    u8* v = static_cast<u8*>(vertices) + format.position.offset;
    // Copies of a fixed size: every sprite's four corners pass here, and a call to
    // memcpy per corner cost more than the rest of the snapping.
    if (components == 2) {
        for (u32 i = 0; i < count; ++i, v += format.stride) {
            float xy[2];
            std::memcpy(xy, v, sizeof xy);
            xy[0] -= 0.5f;
            xy[1] -= 0.5f;
            std::memcpy(v, xy, sizeof xy);
        }
        return;
    }
    for (u32 i = 0; i < count; ++i, v += format.stride) {
        float xyz[3];
        std::memcpy(xyz, v, sizeof xyz);
        xyz[0] -= 0.5f;
        xyz[1] -= 0.5f;
        // The third component is forced to 0, and any components past the third are left as they
        // are.
        xyz[2] = 0.0f;
        std::memcpy(v, xyz, sizeof xyz);
    }
}

DrawUntransformedParam<DrawImageParam> Graphics::DrawImagePart(Image* image, const float* src)
{
    // ImageBody sets srcW and srcH to the whole image; the four src values (x, y, width, height)
    // then replace them.
    DrawImageParam body = ImageBody(image);
    body.srcX = src[0];
    body.srcY = src[1];
    body.srcW = src[2];
    body.srcH = src[3];
    return DrawUntransformedParam<DrawImageParam>(body, image != nullptr);
}

DrawTransform2DParam<DrawImageParam> Graphics::DrawImageStretched(Image* image, const float* dest)
{
    math::Transform2D t;
    const float w = image ? static_cast<float>(image->GetWidth()) : 0.0f;
    const float h = image ? static_cast<float>(image->GetHeight()) : 0.0f;
    // The scale maps the image's size onto dest's size, and a null or zero-sized image keeps scale
    // 1 on that axis. For a 64x32 image and dest {10, 20, 128, 16}, the scale is 2 by 0.5; the
    // Translate that follows Scale goes into the post-offset rather than the pre-offset.
    t.Scale(w != 0.0f ? dest[2] / w : 1.0f, h != 0.0f ? dest[3] / h : 1.0f);
    t.Translate(dest[0], dest[1]);
    return DrawTransform2DParam<DrawImageParam>(DrawImage(image), t);
}

DrawTransform2DParam<DrawImageParam> Graphics::DrawImagePartStretched(Image* image, const float* src,
                                                                      const float* dest)
{
    math::Transform2D t;
    // Here the scale is taken against the source rectangle's size, so only the src part fills
    // dest; a zero src width or height keeps scale 1 on that axis.
    t.Scale(src[2] != 0.0f ? dest[2] / src[2] : 1.0f, src[3] != 0.0f ? dest[3] / src[3] : 1.0f);
    t.Translate(dest[0], dest[1]);
    return DrawTransform2DParam<DrawImageParam>(DrawImagePart(image, src), t);
}

DrawCustomParam Graphics::CustomBody(u32 type, void* written, const VertexFormat& format, u32 firstVertex,
                                     u32 vertexCount, VertexBufferImpl* vertexBuffer)
{
    DrawCustomParam body;
    // Every custom draw uses the geometry shader, and the index fields keep their defaults unless
    // DrawTriangles sets them.
    body.graphics = this;
    body.render = render;
    body.state = &state;
    body.primitiveType = type;
    body.vertices = written;
    body.format = format;
    body.firstVertex = firstVertex;
    body.vertexCount = vertexCount;
    body.vertexBuffer = vertexBuffer;
    body.shader = geomShader;
    return body;
}

DrawUntransformedParam<DrawCustomParam>
Graphics::DrawLines(const BufferLease<VertexBuffer<SVertexGeom>>& vertices, void* written)
{
    DrawCustomParam body =
        CustomBody(Render::LineList, written, SVertexGeom::Format(), vertices.start, vertices.count,
                   vertices.buffer ? vertices.buffer->GetDevice() : nullptr);
    // The request is valid only when vertices were written and the lease came from a buffer.
    return DrawUntransformedParam<DrawCustomParam>(body, written && vertices.buffer);
}

DrawUntransformedParam<DrawCustomParam>
Graphics::DrawTriangles(const BufferLease<VertexBuffer<SVertexGeom>>& vertices, void* written,
                        const BufferLease<IndexBuffer<u16>>& indices)
{
    DrawCustomParam body =
        CustomBody(Render::TriangleList, written, SVertexGeom::Format(), vertices.start, vertices.count,
                   vertices.buffer ? vertices.buffer->GetDevice() : nullptr);
    body.firstIndex = indices.start;
    body.indexCount = indices.count;
    // A lease without an index buffer gives a null index buffer here but does not make the request
    // invalid.
    body.indexBuffer = indices.buffer ? indices.buffer->GetDevice() : nullptr;
    return DrawUntransformedParam<DrawCustomParam>(body, written && vertices.buffer);
}

DrawUntransformedParam<DrawCustomParam> Graphics::DrawLine(const float* p1, const float* p2)
{
    BufferDoubleCache<VertexBuffer<SVertexGeom>>* cache = GetVertexCache<SVertexGeom>(*render);
    SVertexGeom* v = nullptr;
    BufferLease<VertexBuffer<SVertexGeom>> lease;
    // With no cache or a failed lease, the call returns an empty, invalid request, so nothing is
    // drawn.
    if (!cache || cache->Lease(2, &v, &lease) != GE_OK)
        return DrawUntransformedParam<DrawCustomParam>(DrawCustomParam{}, false);
    // Both ends take the current colour, packed once, and z is 0.
    const u32 diffuse = GetPackedColor();
    v[0] = SVertexGeom{p1[0], p1[1], 0.0f, diffuse};
    v[1] = SVertexGeom{p2[0], p2[1], 0.0f, diffuse};
    return DrawLines(lease, v);
}

DrawUntransformedParam<DrawCustomParam> Graphics::FillRect(const float* rect)
{
    BufferDoubleCache<VertexBuffer<SVertexGeom>>* cache = GetVertexCache<SVertexGeom>(*render);
    BufferDoubleCache<IndexBuffer<u16>>* indexCache = render->GetIndexCache16();
    SVertexGeom* v = nullptr;
    u16* index = nullptr;
    BufferLease<VertexBuffer<SVertexGeom>> lease;
    BufferLease<IndexBuffer<u16>> indexLease;
    // Two triangles need four vertices and six indices; a missing cache or a failed lease on
    // either one returns an empty, invalid request.
    if (!cache || !indexCache || cache->Lease(4, &v, &lease) != GE_OK ||
        indexCache->Lease(6, &index, &indexLease) != GE_OK)
        return DrawUntransformedParam<DrawCustomParam>(DrawCustomParam{}, false);
    const u32 diffuse = GetPackedColor();
    const float x = rect[0], y = rect[1], w = rect[2], h = rect[3];
    // The corners go round the rectangle, so rect {0, 0, 10, 5} gives (0,0), (10,0), (10,5) and
    // (0,5).
    v[0] = SVertexGeom{x, y, 0.0f, diffuse};
    v[1] = SVertexGeom{x + w, y, 0.0f, diffuse};
    v[2] = SVertexGeom{x + w, y + h, 0.0f, diffuse};
    v[3] = SVertexGeom{x, y + h, 0.0f, diffuse};
    // Indices name vertices by their place in the buffer: draws use base vertex 0.
    WriteQuadIndices(index, static_cast<u16>(lease.start));
    return DrawTriangles(lease, v, indexLease);
}

} // namespace render
