#pragma once
#include "Core/Base/Types.h"
#include "Core/Render/CommandBuffer.h"
#include "Core/Render/FrameDamage.h"
#include "Core/Render/Math/Matrix4.h"
#include "Core/Render/RenderCaps.h"
#include "Core/Render/RenderInitParam.h"
#include "Core/Render/RenderState.h"
#include "Core/Render/ShaderImpl.h"
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace app {
class Window;
}
namespace base {
class ImageInfo;
}
namespace file {
class ImageContainer;
}

namespace render {

class Buffer;
class BufferDoubleCacheBase;
template <class B> class BufferDoubleCache;
template <class T> class IndexBuffer;
class Image;
class IndexBufferImpl;
class ShaderImpl;
class Texture;
class VertexBufferImpl;
class VertexFormat;

// The engine's 2-D renderer. This front end owns everything that does not touch
// the device: the requested and applied render state, the batching of draws, the
// command stream that every device operation of a frame is recorded into, the
// projection and screen transform, the buffer caches and the registries of device
// objects. A back end implements the Create* and Do* operations; the Do*
// operations are reached only by ExecuteCommands, once per frame.
class Render {
public:
    // Primitive types; NoPrimitive marks an empty batch and is never drawn.
    enum Primitive : u32 {
        PointList = 0,
        LineList = 1,
        LineStrip = 2,
        TriangleList = 3,
        TriangleStrip = 4,
        TriangleFan = 5,
        NoPrimitive = 6,
    };

    static constexpr u32 kIndexCache16Capacity = 10240;
    static constexpr u32 kIndexCache16Limit = 1024;
    // Extra 16-bit index buffers hold a frame's worth of quads more each: a frame of
    // 50,000 sprites (300,000 indices) fills the main buffer and five extras, where
    // buffers of the lease limit would make hundreds, each a draw and an upload of its own.
    static constexpr u32 kIndexCache16ExtraCapacity = 61440;
    static constexpr u32 kIndexCache32Capacity = 61440;
    static constexpr u32 kIndexCache32Limit = 10240;

    Render();
    virtual ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // The back end creates its device, then calls this base part: buffer caches,
    // projection, screen transform and both state blocks.
    virtual GEResultEnum InitRender(app::Window* window, const RenderInitParam& param);
    virtual GEResultEnum PrepareSwitchScreenMode() = 0;
    virtual GEResultEnum SwitchScreenMode(const RenderInitParam& param) = 0;
    // Design pixels to clip space, y down.
    virtual GEResultEnum MakeOrthoProjection(float w, float h, math::Matrix4* out);
    virtual GEResultEnum CreateTexture(Texture** out) = 0;
    virtual GEResultEnum CreateShader(const std::string& vertexText, const std::string& pixelText,
                                      ShaderImpl** out) = 0;
    virtual GEResultEnum CreateGeomShader(ShaderImpl** out) = 0;
    virtual GEResultEnum CreateTexturedMultShader(ShaderImpl** out) = 0;
    virtual GEResultEnum CreateTexturedTintShader(ShaderImpl** out) = 0;
    // The caller owns what comes back.
    virtual GEResultEnum CreateVertexBuffer(const VertexFormat& format, u32 count, bool dynamic,
                                            VertexBufferImpl** out) = 0;
    virtual GEResultEnum CreateIndexBuffer(u32 indexSize, u32 count, bool dynamic, IndexBufferImpl** out) = 0;
    // True when the frame may be drawn.
    virtual bool CheckDevice() = 0;
    virtual GEResultEnum DoClear(u32 flags, const float* rgba, float z, u32 stencil) = 0;
    virtual GEResultEnum DoBeginScene() = 0;
    virtual GEResultEnum DoEndScene() = 0;
    virtual GEResultEnum DoPresent() = 0;
    // null: the back buffer.
    virtual GEResultEnum DoSetRenderTarget(Texture* target) = 0;
    virtual GEResultEnum DoSetShader(ShaderImpl* shader) = 0;
    virtual GEResultEnum DoSetVertexFormat(u32 formatId) = 0;
    virtual GEResultEnum DoSetVertexStream(VertexBufferImpl* buffer) = 0;
    virtual GEResultEnum DoSetIndices(IndexBufferImpl* buffer) = 0;
    virtual GEResultEnum DoSetBlendMode(u32 mode) = 0;
    virtual GEResultEnum DoEnableScissor(u8 on) = 0;
    // Device pixels x, y, w, h.
    virtual GEResultEnum DoSetScissorRect(const int* rect) = 0;
    virtual GEResultEnum DoSetDepth(u8 test, u8 write) = 0;
    virtual GEResultEnum DoDrawPrimitive(u32 type, u32 startVertex, u32 primitiveCount) = 0;
    virtual GEResultEnum DoDrawIndexedPrimitive(u32 type, u32 indexSize, u32 startIndex, u32 primitiveCount,
                                                u32 minVertex, u32 vertexSpan) = 0;
    // Called after ResetState.
    virtual void OnStateReset();
    // Design rectangle x, y, w, h to device pixels with the requested scale and offset.
    virtual GEResultEnum ToDeviceRect(const float* rect, int* out);

    // Recording: each returns 1 at once when a write falls short.
    GEResultEnum Clear(const float* rgba, float z);
    GEResultEnum BeginScene();
    GEResultEnum EndScene();
    GEResultEnum Present();
    // Makes `source` the requested state; the same block again does nothing
    // unless forced. Inline, as DrawIndexed: a run of sprites from one context hands
    // over the same block for each.
    GEResultEnum SetState(RenderState* source, bool force)
    {
        if (source && source == currentSource && !force)
            return GE_OK;
        return CopyState(source);
    }
    GEResultEnum Draw(u32 type, u32 startVertex, u32 primitiveCount);
    GEResultEnum DrawIndexed(u32 type, u32 startIndex, u32 primitiveCount, u32 minVertex, u32 vertexSpan)
    {
        // A draw continuing the open batch with nothing pending only widens it.
        if (type < NoPrimitive && !IsPending() && ExtendsBatch(true, type, startIndex)) {
            WidenBatch(type, primitiveCount, minVertex, vertexSpan);
            return GE_OK;
        }
        return StartIndexed(type, startIndex, primitiveCount, minVertex, vertexSpan);
    }
    // Whether a draw of indexed triangles from `startIndex` over vertices from `minVertex`
    // continues the open batch right after its indices and vertices, with the requested
    // state `source`'s, handed over unforced, and nothing pending. WidenTriangles then
    // adds it. Inline: a sprite following one of the same state draws through here.
    bool ContinuesTriangles(const RenderState* source, u32 startIndex, u32 minVertex) const
    {
        return source && source == currentSource && !IsPending() &&
               ExtendsBatch(true, TriangleList, startIndex) &&
               u64(batch.minVertex) + batch.vertexSpan == minVertex;
    }
    void WidenTriangles(u32 primitiveCount, u32 vertexSpan)
    {
        batch.count += primitiveCount;
        batch.joinAt += u64(primitiveCount) * 3;
        batch.vertexSpan += vertexSpan;
    }
    // Records what changed between the requested and the applied state, then the
    // requested shader's changed variables.
    GEResultEnum ApplyState();
    GEResultEnum FlushBatch();
    // Replays the recorded frame on the Do* operations and rewinds the stream,
    // whatever the outcome.
    GEResultEnum ExecuteCommands();
    // Drops what was recorded since the last replay (device loss, skipped frame).
    void DiscardCommands();
    // With the check on, EndScene tells whether the frame it closed would draw what the
    // last replayed frame drew (the same draws of the same state, vertices and indices,
    // and no device object made, changed or gone since), and a frame that changed only
    // in places is replayed cut to those places over the last picture (FrameDamage).
    // Every frame then records its whole state at its start. The back buffer must keep
    // its contents over Present.
    void SetRepeatCheck(bool on);
    bool FrameRepeatsLast() const { return frameRepeats; }
    // Drops such a frame unreplayed: the device holds its picture and its state already.
    void DropRepeatedFrame();
    // Draws recorded from now on animate slowly (a menu's glints) while `on`: a frame
    // that changed in them alone may be shown at a lower rate than the display's.
    GEResultEnum SetSlowDraws(bool on);
    // The frame last replayed differed from the one before only in slow draws.
    bool ReplayChangedOnlySlowly() const { return replayOnlySlow; }
    // A device object was made, changed or released: no frame repeats one from before.
    void NoteDeviceChange() { ++deviceEpoch; }
    // Counts the device objects made, changed or released: a pointer to one kept from a
    // frame with another count may name one that is gone.
    u64 GetDeviceEpoch() const { return deviceEpoch; }
    // With deferred decoding on, a texture read from a PNG file is decoded when it is
    // first drawn or hit-tested rather than when it is loaded (Texture::Defer).
    void SetDeferredDecoding(bool on) { deferDecoding = on; }
    bool DefersDecoding() const { return deferDecoding; }
    // With decoding ahead on as well, a deferred texture that a screen is about to show
    // (a plain file, or a layer of a container marked so) is decoded on a worker
    // thread from when it is made, and its first draw takes those pixels.
    void SetDecodingAhead(bool on) { decodeAhead = on; }
    bool DecodesAhead() const { return decodeAhead; }
    // Decodes every texture still waiting for it, as behind a loading screen.
    void DecodePendingTextures();
    // Frames begun so far (those dropped as repeats too); textures keep the address to
    // stamp their uses.
    const u64& FramesBegun() const { return framesBegun; }
    // A texture decoded from a deferred image that no frame has drawn (nor a hit test
    // asked) over at least `frames` frames and `seconds` seconds lets its texels go,
    // to be decoded again when next used: the menus' pictures while a level plays, and
    // what a loading screen decoded that the level never shows. 0 frames: never.
    static constexpr u32 kIdleReleaseFrames = 60;
    static constexpr double kIdleReleaseSeconds = 15.0;
    void SetIdleTextureRelease(u32 frames, double seconds);
    // Releases what has been idle that long, then hands the freed memory back to the
    // system; the count released. Each frame calls it as it begins.
    size_t ReleaseIdleTextures();
    // The cached texture of `name` (inside `container` when given, keyed by the
    // container's root path and the name), loaded on first use, as a new image owned
    // by the caller; `info` receives the texture's record.
    GEResultEnum LoadTexture(const std::wstring& name, file::ImageContainer* container, Image** out,
                             base::ImageInfo* info = nullptr);
    // The device no longer holds what the applied state says (a reset device, a
    // dropped or failed frame): the next state application records all of it.
    void InvalidateAppliedState();

    void InitState();
    void ResetState();
    // Destroys the buffer caches; the back end calls it before its device goes.
    void ReleaseResources();

    // Device objects register themselves for as long as they live.
    void RegisterBuffer(Buffer* buffer)
    {
        NoteDeviceChange();
        buffers.push_back(buffer);
    }
    void RegisterTexture(Texture* texture)
    {
        NoteDeviceChange();
        textures.push_back(texture);
    }
    void RegisterShader(ShaderImpl* shader)
    {
        NoteDeviceChange();
        shaders.push_back(shader);
    }
    void UnregisterBuffer(Buffer* buffer);
    void UnregisterTexture(Texture* texture);
    void UnregisterShader(ShaderImpl* shader);
    // The texture's device texture is gone (released, or the texture destroyed): the
    // samplers holding it let it go, so that setting it, or a texture made at its
    // address, binds the device texture it has then.
    void ForgetSampledTexture(const Texture* texture);
    const std::vector<Buffer*>& GetBuffers() const { return buffers; }
    const std::vector<Texture*>& GetTextures() const { return textures; }
    const std::vector<ShaderImpl*>& GetShaders() const { return shaders; }

    const RenderCaps& GetCaps() const { return caps; }
    const RenderState& GetAppliedState() const { return applied; }
    // Callers that retarget the renderer directly change it and MarkDirty.
    RenderState& GetRequestedState() { return requested; }
    void MarkDirty() { dirty = true; }
    bool IsDirty() const { return dirty; }
    bool IsInScene() const { return inScene; }
    const math::Matrix4& GetProjection() const { return projection; }
    float GetScreenScaleX() const { return screenScaleX; }
    float GetScreenScaleY() const { return screenScaleY; }
    float GetScreenOffsetX() const { return screenOffsetX; }
    float GetScreenOffsetY() const { return screenOffsetY; }
    CommandBuffer& GetCommandBuffer() { return commands; }

    // The cache of a vertex format id, or null (see GetVertexCache<V>).
    // Inline, as the checks below: every sprite drawn goes through them.
    BufferDoubleCacheBase* GetVertexCache(u32 formatId) const
    {
        return formatId < vertexCaches.size() ? vertexCaches[formatId].get() : nullptr;
    }
    BufferDoubleCache<IndexBuffer<u16>>* GetIndexCache16() const { return indexCache16.get(); }
    BufferDoubleCache<IndexBuffer<u32>>* GetIndexCache32() const { return indexCache32.get(); }

    static u32 VerticesPerPrimitive(u32 type)
    {
        switch (type) {
        case PointList:
            return 1;
        case LineList:
            return 2;
        case TriangleList:
            return 3;
        default:
            return 0; // strips and fans never join a batch
        }
    }

protected:
    struct Batch {
        bool indexed = false;
        u32 type = NoPrimitive;
        u32 start = 0; // first vertex, or first index when indexed
        u32 count = 0; // primitives
        u32 minVertex = 0;
        u32 vertexSpan = 0;
        // Where a draw continuing the batch starts; kNoJoin when none can (an empty
        // batch, strips and fans). Kept so that a sprite's check is one comparison.
        u64 joinAt = kNoJoin;
    };
    static constexpr u64 kNoJoin = ~u64(0);

    bool IsPending() const { return dirty || (requested.shader && requested.shader->IsDirty()); }
    GEResultEnum CopyState(RenderState* source);
    void WidenBatch(u32 type, u32 primitiveCount, u32 minVertex, u32 vertexSpan)
    {
        batch.count += primitiveCount;
        batch.joinAt += u64(primitiveCount) * VerticesPerPrimitive(type);
        const u64 batchEnd = u64(batch.minVertex) + batch.vertexSpan;
        if (minVertex == batchEnd) {
            // The vertices right after the batch's, as a run of sprites leases them.
            batch.vertexSpan += vertexSpan;
            return;
        }
        const u64 newMin = std::min(batch.minVertex, minVertex);
        const u64 end = std::max(u64(minVertex) + vertexSpan, batchEnd);
        batch.minVertex = static_cast<u32>(newMin);
        batch.vertexSpan = static_cast<u32>(end - newMin);
    }
    // An indexed draw that cannot widen the open batch: its type checked, a batch of its own.
    GEResultEnum StartIndexed(u32 type, u32 startIndex, u32 primitiveCount, u32 minVertex, u32 vertexSpan);
    // True when a draw of `type` from `start` continues the open batch of the same kind.
    bool ExtendsBatch(bool indexed, u32 type, u32 start) const
    {
        return batch.joinAt == start && batch.type == type && batch.indexed == indexed;
    }
    // Closes the open batch, records the pending state and opens `next`.
    GEResultEnum StartBatch(const Batch& next, bool pending);
    // Runs `step` on every buffer cache, even after one fails; fails when any did.
    GEResultEnum StepAllCaches(GEResultEnum (BufferDoubleCacheBase::*step)());
    bool RecordTarget(Texture* target);
    // The draw of the open batch, for the frame's damage; while its buffers are locked.
    void RecordDraw();
    // RecordDraw for a batch of quads, the most drawn kind, from its hash `h` of state
    // and counts; false (nothing recorded) for a batch of another kind.
    bool RecordQuads(u64 h, const u8* vertex, u64 first, u64 count, u64 stride, const u8* indexData,
                     u32 indexSize, u64 indexCount, const FrameDamage::Surface& into);
    // Asks for the first vertices of the batch just opened, which its caller wrote
    // before it and which RecordDraw hashes when the batch closes: particles' vertices
    // were written long before and have left the cache, and the loads overlap with
    // what the caller does until its next draw.
    void PrefetchBatch() const;
    static constexpr u64 kPrefetchBytes = 4096;
    // What a draw into `target` (null: the back buffer) draws into, in its pixels.
    FrameDamage::Surface SurfaceOf(const Texture* target) const;
    // The hash of the applied state and of the applied shader's values.
    u64 StateHash();
    // The replay of the recorded frame, whole or `cut` to the frame's damage (the
    // places of each surface, device pixels, no two overlapping): state goes to the
    // device once, and each clear and draw once for each place of its surface it reaches.
    GEResultEnum ReplayCommands(bool cut);
    // The scissor of a draw cut to `place`: the place, within the stream's own while
    // that is on.
    GEResultEnum CutScissor(const FrameDamage::Rect& place);
    // The size of the back buffer in device pixels, 0 x 0 when unknown.
    virtual void GetBackBufferSize(int& width, int& height) const;
    // During the replay of a frame drawn in places, those places; else null.
    const std::vector<FrameDamage::Rect>* PresentedDamage() const { return presentedDamage; }

    RenderCaps caps;
    RenderState applied;
    RenderState requested;
    bool dirty = true;
    bool resendAll = false;
    RenderState* currentSource = nullptr;
    Texture* recordedTarget = nullptr;
    CommandBuffer commands;
    bool inScene = false;
    // The replay opened a scene on the device that it has not ended yet.
    bool deviceInScene = false;
    Batch batch;
    math::Matrix4 projection = math::Matrix4::Identity();
    float screenScaleX = 1.0f;
    float screenScaleY = 1.0f;
    float screenOffsetX = 0.0f;
    float screenOffsetY = 0.0f;
    std::vector<std::unique_ptr<BufferDoubleCacheBase>> vertexCaches;
    std::unique_ptr<BufferDoubleCache<IndexBuffer<u16>>> indexCache16;
    std::unique_ptr<BufferDoubleCache<IndexBuffer<u32>>> indexCache32;
    std::vector<Buffer*> buffers;
    std::vector<Texture*> textures;
    std::vector<ShaderImpl*> shaders;

    bool repeatCheck = false;
    bool deferDecoding = false;
    bool decodeAhead = false;
    u64 framesBegun = 0;
    // Idle textures are looked for once both have passed since the last look; what no
    // frame used since that look is released.
    u32 idleFrames = kIdleReleaseFrames;
    double idleSeconds = kIdleReleaseSeconds;
    u64 idleCheckFrame = 0;
    double idleCheckTime = 0.0;
    bool frameRepeats = false;
    bool slowDraws = false;
    bool replayOnlySlow = false;
    bool frameRecorded = false; // the stream holds one whole scene kept by `damage`
    u64 deviceEpoch = 0;
    u64 stateHash = 0;
    // Of the applied program: its one projection (null: none or several) and the
    // texture it samples, for the damage of the draws.
    const math::Matrix4* drawProjection = nullptr;
    Texture* drawSampled = nullptr;
    std::vector<float> groupPixels; // scratch: the pixels of a group's vertices
    // The back buffer's size in device pixels as the scene began: every draw's surface.
    int sceneWidth = 0, sceneHeight = 0;
    u64 unknownDraws = 0; // draws whose vertices cannot be read never match
    FrameDamage damage;
    const std::vector<FrameDamage::Rect>* presentedDamage = nullptr;
    CommandBuffer scratch;
    // The scissor the stream gave the device (device pixels), for replays cut short.
    bool replayScissorOn = false;
    int replayScissorRect[4] = {0, 0, 0, 0};
};

} // namespace render
