#include "Core/Render/ParticleEmitter.h"
#include "Core/Base/Simd.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/DrawParam.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/BoundingBox.h"
#include "Core/Render/Math/MathHelpers.h"
#include "Core/Render/Math/Transform3D.h"
#include "Core/Render/ParticleBatch.h"
#include "Core/Render/ParticleSystem.h"
#include "Core/Render/Render.h"
#include "Core/Render/RenderTarget.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Vertex.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace render {

ParticleEmitter::ParticleEmitter(MagicEmitter handle) : emitter(handle) {}

ParticleEmitter::ParticleEmitter(const ParticleEmitter& source)
    : graphics(source.graphics), render(source.render), renderState(source.renderState),
      emitter(Magic_DuplicateEmitter(source.emitter)), textureFile(source.textureFile),
      hasAtlas(source.hasAtlas), restartPending(source.restartPending), state(Idle),
      atlasBase(source.atlasBase)
{
}

ParticleEmitter::~ParticleEmitter()
{
    if (emitter)
        Magic_UnloadEmitter(emitter);
}

void ParticleEmitter::Start()
{
    if (state == Playing)
        return;
    if (Magic_IsInterrupt(emitter))
        Magic_SetInterrupt(emitter, false);
    if (!restartPending && !(state != Idle && Magic_InInterval(emitter)))
        Magic_EmitterToInterval1(emitter, 1.0f, nullptr);
    state = Playing;
}

void ParticleEmitter::Stop()
{
    if (state == Stopping)
        return;
    if (!restartPending && !(state != Idle && Magic_InInterval(emitter)))
        Magic_EmitterToInterval1(emitter, 1.0f, nullptr);
    Magic_SetInterrupt(emitter, true);
    state = Stopping;
}

void ParticleEmitter::Restart()
{
    if (Magic_IsInterval1(emitter))
        Magic_EmitterToInterval1(emitter, 1.0f, nullptr);
    else
        Magic_Restart(emitter);
    restartPending = 0;
    Start();
}

void ParticleEmitter::Update(double dt)
{
    if (state != Playing && state != Stopping)
        return;
    double time = dt * 1000.0;
    if (restartPending)
        Restart();
    if (!Magic_IsInterpolationMode(emitter))
        time = Magic_GetUpdateTime(emitter);
    if (!Magic_Update(emitter, time)) {
        if (state != Stopping)
            Magic_Stop(emitter);
        state = Idle;
    }
}

void ParticleEmitter::SetPosition(const float xy[2], int mode)
{
    Magic_SetEmitterPositionMode(emitter, mode);
    const MagicPoint point{xy[0], xy[1]};
    Magic_SetEmitterPosition(emitter, &point);
}

void ParticleEmitter::SetLoopMode(u32 mode)
{
    Magic_SetLoopMode(emitter, mode == 1   ? MAGIC_LOOP_REPEAT
                               : mode == 2 ? MAGIC_LOOP_FOREVER
                                           : MAGIC_LOOP_ONCE);
}

GEResultEnum ParticleEmitter::Draw(Graphics* context, DrawParam* transform, ParticlesDrawResult* result)
{
    graphics = context;
    render = context ? context->render : nullptr;
    renderState = context ? &context->state : nullptr;
    if (!context || !render || !context->texturedShader || !context->texturedShader->GetProgram())
        return GE_FAIL;
    ShaderTextured* shader = context->texturedShader;
    context->state.shader = shader->GetProgram();
    context->dirty = 1;
    shader->SetMatrix(context->target ? &context->target->projection : &render->GetProjection());
    if (result && result->box)
        result->box->Reset();
    if (result && result->transformedBox)
        result->transformedBox->Reset();
    if (context->particleBatch)
        return Collect(*context->particleBatch, transform, result);
    // Alone, the emitter's lists still go through a batch: lists in one state that
    // share no pixels are drawn as one.
    ParticleBatch own(context);
    const GEResultEnum collected = Collect(own, transform, result);
    const GEResultEnum drawn = own.Flush();
    return collected != GE_OK ? collected : drawn;
}

namespace {

// Quads are asked of the library a few at a time: the scratch stays in the nearest cache.
constexpr int kChunk = 32;

// Asks for the lines of `quads` quads at v ahead of their stores: the buffer they go to
// was written a frame ago and is long out of the cache, and the library builds the
// quads meanwhile.
void PrefetchQuads(const SVertex2D* v, u32 quads)
{
    const char* bytes = reinterpret_cast<const char*>(v);
    for (size_t at = 0; at < size_t(quads) * 4 * sizeof(SVertex2D); at += 64)
        __builtin_prefetch(bytes + at, 1);
}

// What a request's own transform does to the corners written in one pass.
enum class Request { Kept, Moved, Mapped };

// The transforms a corner goes through in one pass, as forms chosen once per draw.
struct Placing {
    float moveX = 0.0f, moveY = 0.0f;
    math::Transform2D::PointMap planar;
    math::Transform3D::PointMap view;
};

// A list of an emitter's particles, read with no cursor: lists may be read on several
// threads at once.
struct ListSource {
    MagicEmitter emitter = 0;
    int type = 0;
};

// Hands up to `want` quads of the list to `write`, each with the place of its four
// corners at v; returns how many the list gave.
template <class Write>
u32 ReadQuads(const ListSource& list, SVertex2D* v, u32 want, MagicParticleQuad* scratch, const Write& write)
{
    u32 got = 0;
    while (got < want) {
        const u32 asked = std::min<u32>(want - got, kChunk);
        PrefetchQuads(v + size_t(got) * 4, asked);
        const int n = Magic_GetParticleQuads(list.emitter, list.type, static_cast<int>(got), scratch,
                                             static_cast<int>(asked));
        if (n <= 0)
            break;
        for (int i = 0; i < n; ++i)
            write(scratch[i], v + size_t(got + u32(i)) * 4);
        got += static_cast<u32>(n);
    }
    return got;
}

// Writes up to `want` quads of the list at v, with the colour DiffuseOf gives; returns
// how many the list gave.
template <class DiffuseOf>
u32 WriteQuads(const ListSource& list, SVertex2D* v, u32 want, const DiffuseOf& diffuseOf,
               MagicParticleQuad* scratch)
{
    return ReadQuads(list, v, want, scratch, [&diffuseOf](const MagicParticleQuad& quad, SVertex2D* corner) {
        const u32 diffuse = diffuseOf(quad.color);
        for (int k = 0; k < 4; ++k) {
            const MagicVertex& m = quad.vertex[k];
            corner[k] = SVertex2D{m.x, m.y, 0.0f, 1.0f, diffuse, 0xFFFFFFFFu, m.u, m.v};
        }
    });
}

#if GE_SSE2
// Placing in lanes: a corner's x and y go through lanes 0 and 1 with the very sums
// Map makes of them one by one (lanes 2 and 3 carry u and v along and are not used).
struct PlacingLanes {
    __m128 move;
    __m128 planarX, planarY, planarAdd, planarPre, planarScale, planarPost;
    // The view's matrix rows as x, y and z = 0 meet them, and its last row.
    __m128 viewX, viewY, viewZ, viewAdd, viewPre, viewScale, viewPost;
    const Placing& placing;

    static __m128 Pair(float x, float y) { return _mm_setr_ps(x, y, 0.0f, 0.0f); }

    explicit PlacingLanes(const Placing& p) : placing(p)
    {
        // A step a form leaves out adds -0 or multiplies by 1, which give any number
        // back as it was: every corner goes through the same three steps.
        const __m128 keep = _mm_set1_ps(-0.0f), same = _mm_set1_ps(1.0f);
        move = Pair(p.moveX, p.moveY);
        const math::Transform2D::PointMap& planar = p.planar;
        planarX = planarY = planarAdd = _mm_setzero_ps();
        if (planar.byMatrix) {
            planarX = Pair(planar.m[0][0], planar.m[1][0]);
            planarY = Pair(planar.m[0][1], planar.m[1][1]);
            planarAdd = Pair(planar.m[0][2], planar.m[1][2]);
        }
        planarPre = planar.addPre ? Pair(planar.preX, planar.preY) : keep;
        planarScale = planar.byScale ? Pair(planar.scaleX, planar.scaleY) : same;
        planarPost = planar.addPost ? Pair(planar.postX, planar.postY) : keep;
        const math::Transform3D::PointMap& view = p.view;
        viewX = viewY = viewZ = viewAdd = _mm_setzero_ps();
        if (view.byMatrix) {
            viewX = Pair(view.m[0][0], view.m[0][1]);
            viewY = Pair(view.m[1][0], view.m[1][1]);
            viewZ = Pair(0.0f * view.m[2][0], 0.0f * view.m[2][1]);
            viewAdd = Pair(view.m[3][0], view.m[3][1]);
        }
        viewPre = view.addPre ? Pair(view.pre.x, view.pre.y) : keep;
        viewScale = view.byScale ? Pair(view.scale.x, view.scale.y) : same;
        viewPost = view.addPost ? Pair(view.post.x, view.post.y) : keep;
    }

    __m128 MapPlanar(__m128 p) const
    {
        const math::Transform2D::PointMap& planar = placing.planar;
        if (planar.byMatrix) {
            const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
            const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(planarX, x), _mm_mul_ps(planarY, y)), planarAdd);
        }
        return _mm_add_ps(_mm_mul_ps(_mm_add_ps(p, planarPre), planarScale), planarPost);
    }

    __m128 MapView(__m128 p) const
    {
        const math::Transform3D::PointMap& view = placing.view;
        if (view.byMatrix) {
            const __m128 x = _mm_shuffle_ps(p, p, _MM_SHUFFLE(0, 0, 0, 0));
            const __m128 y = _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1));
            return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, viewX), _mm_mul_ps(y, viewY)), viewZ),
                              viewAdd);
        }
        return _mm_add_ps(_mm_mul_ps(_mm_add_ps(p, viewPre), viewScale), viewPost);
    }
};
#endif

// The same with each corner moved or mapped by the request, mapped by the context's
// transform when `Viewed`, and snapped as it is written, as the passes over a written
// run do it; `box` gets the box of the corners so written.
template <Request kRequest, bool kViewed, class DiffuseOf>
u32 WritePlaced(const ListSource& list, SVertex2D* v, u32 want, const DiffuseOf& diffuseOf,
                const Placing& placing, MagicParticleQuad* scratch, ParticleBatch::RunBox& box)
{
#if GE_SSE2
    // The box from the infinities on, and a sum of each corner less itself, which only a
    // corner that is not finite turns from 0. Min and max keep the box as std::min and
    // std::max did, lane by lane, in the same order.
    const PlacingLanes lanes(placing);
    constexpr float kInf = std::numeric_limits<float>::infinity();
    __m128 low = _mm_set1_ps(kInf), high = _mm_set1_ps(-kInf), spread = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zw = _mm_setr_ps(0.0f, 1.0f, 0.0f, 1.0f);
    const u32 got = ReadQuads(list, v, want, scratch, [&](const MagicParticleQuad& quad, SVertex2D* corner) {
        // Diffuse and specular in lanes 0 and 1.
        const __m128 colours =
            _mm_castsi128_ps(_mm_setr_epi32(static_cast<int>(diffuseOf(quad.color)), -1, 0, 0));
        for (int k = 0; k < 4; ++k) {
            const __m128 m = _mm_loadu_ps(&quad.vertex[k].x);
            __m128 p = m;
            if constexpr (kRequest == Request::Moved)
                p = _mm_add_ps(p, lanes.move);
            else if constexpr (kRequest == Request::Mapped)
                p = lanes.MapPlanar(p);
            if constexpr (kViewed)
                p = lanes.MapView(p);
            p = _mm_sub_ps(p, half);
            _mm_storeu_ps(&corner[k].x, _mm_movelh_ps(p, zw));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&corner[k].diffuse),
                             _mm_castps_si128(_mm_shuffle_ps(colours, m, _MM_SHUFFLE(3, 2, 1, 0))));
            low = _mm_min_ps(p, low);
            high = _mm_max_ps(p, high);
            spread = _mm_add_ps(spread, _mm_sub_ps(p, p));
        }
    });
    alignas(16) float lo[4], hi[4], sp[4];
    _mm_store_ps(lo, low);
    _mm_store_ps(hi, high);
    _mm_store_ps(sp, spread);
    box = ParticleBatch::RunBox{lo[0], lo[1], hi[0], hi[1], sp[0] == 0.0f && sp[1] == 0.0f};
    return got;
#else
    // From the infinities on: a box of finite corners comes out as the corners' own,
    // and any other box is not used.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
    bool finite = true;
    const u32 got = ReadQuads(list, v, want, scratch, [&](const MagicParticleQuad& quad, SVertex2D* corner) {
        const u32 diffuse = diffuseOf(quad.color);
        for (int k = 0; k < 4; ++k) {
            const MagicVertex& m = quad.vertex[k];
            float x = m.x, y = m.y;
            if constexpr (kRequest == Request::Moved) {
                x += placing.moveX;
                y += placing.moveY;
            } else if constexpr (kRequest == Request::Mapped) {
                placing.planar.Map(x, y);
            }
            if constexpr (kViewed) {
                math::Point3 p{x, y, 0.0f};
                placing.view.Map(p);
                x = p.x;
                y = p.y;
            }
            x -= 0.5f;
            y -= 0.5f;
            corner[k] = SVertex2D{x, y, 0.0f, 1.0f, diffuse, 0xFFFFFFFFu, m.u, m.v};
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            finite &= std::isfinite(x) & std::isfinite(y);
        }
    });
    box = ParticleBatch::RunBox{x0, y0, x1, y1, finite};
    return got;
#endif
}

template <Request kRequest, class DiffuseOf>
u32 WritePlaced(bool viewed, const ListSource& list, SVertex2D* v, u32 want, const DiffuseOf& diffuseOf,
                const Placing& placing, MagicParticleQuad* scratch, ParticleBatch::RunBox& box)
{
    return viewed ? WritePlaced<kRequest, true>(list, v, want, diffuseOf, placing, scratch, box)
                  : WritePlaced<kRequest, false>(list, v, want, diffuseOf, placing, scratch, box);
}

// Under a white tint each channel goes through unpacking and packing alone: a table
// of that round trip gives the very same bytes. Made before main, so that the writers
// on any thread read it with no guard.
const std::array<u8, 256> kSameChannel = [] {
    std::array<u8, 256> table{};
    for (u32 c = 0; c < 256; ++c) {
        float rgba[4];
        ColorFromArgb(c, rgba);
        table[c] = static_cast<u8>(Graphics::PackColor(0.0f, 0.0f, rgba[2], 0.0f) & 255);
    }
    return table;
}();

// A packed particle colour under the context's tint.
struct Diffuse {
    math::Point4 tint;
    bool white = false;

    explicit Diffuse(const math::Point4& color)
        : tint(color), white(color.x == 1.0f && color.y == 1.0f && color.z == 1.0f && color.w == 1.0f)
    {
    }

    u32 operator()(u32 c) const
    {
        if (white)
            return u32(kSameChannel[c >> 24]) << 24 | u32(kSameChannel[(c >> 16) & 255]) << 16 |
                   u32(kSameChannel[(c >> 8) & 255]) << 8 | kSameChannel[c & 255];
        float rgba[4];
        ColorFromArgb(c, rgba);
        return Graphics::PackColor(rgba[0] * tint.x, rgba[1] * tint.y, rgba[2] * tint.z, rgba[3] * tint.w);
    }
};

// What the lists of one draw are written with when the batch writes them later: the
// transforms by value, as the request and the context's transform may be gone by then.
struct DeferredForm {
    Placing placing; // its maps point at the matrices below once copied where it is used
    math::Matrix3 planar;
    math::Matrix4 view;
    Diffuse diffuse{math::Point4{1.0f, 1.0f, 1.0f, 1.0f}};
    Request request = Request::Kept;
    bool viewed = false;
};
static_assert(sizeof(DeferredForm) <= ParticleBatch::kFormBytes, "a deferred form outgrew the batch's room");
static_assert(std::is_trivially_copyable_v<DeferredForm>, "the batch keeps a deferred form as bytes");

u32 WriteDeferred(const void* kept, MagicEmitter emitter, int type, SVertex2D* v, u32 want,
                  ParticleBatch::RunBox& box)
{
    DeferredForm form;
    std::memcpy(&form, kept, sizeof form);
    form.placing.planar.m = form.planar.m;
    form.placing.view.m = form.view.m;
    MagicParticleQuad scratch[kChunk];
    const ListSource list{emitter, type};
    switch (form.request) {
    case Request::Kept:
        return WritePlaced<Request::Kept>(form.viewed, list, v, want, form.diffuse, form.placing, scratch,
                                          box);
    case Request::Moved:
        return WritePlaced<Request::Moved>(form.viewed, list, v, want, form.diffuse, form.placing, scratch,
                                           box);
    case Request::Mapped:
        return WritePlaced<Request::Mapped>(form.viewed, list, v, want, form.diffuse, form.placing, scratch,
                                            box);
    }
    return 0;
}

} // namespace

GEResultEnum ParticleEmitter::Collect(ParticleBatch& batch, DrawParam* transform, ParticlesDrawResult* result)
{
    Graphics* context = graphics;
    ShaderTextured* shader = context->texturedShader;
    const VertexFormat& format = SVertex2D::Format();
    const Diffuse diffuseOf(context->color);
    const bool buffers = GetVertexCache<SVertex2D>(*render) && render->GetIndexCache16();

    // Unless a box of the vertices is asked for, a request that moves them or maps them
    // by a 2-D transform lets each corner be placed for good as it is written, with no
    // pass over the run after. Moving by (0, 0) is left out: it could only turn a -0
    // into a 0, which snapping makes the same -0.5.
    Placing placing;
    Request request = Request::Kept;
    bool inOnePass = !result || (!result->box && !result->transformedBox);
    if (transform && transform->GetTranslation(&placing.moveX, &placing.moveY)) {
        if (placing.moveX != 0.0f || placing.moveY != 0.0f)
            request = Request::Moved;
    } else if (math::Transform2D* planar = transform ? transform->GetTransform2D() : nullptr) {
        placing.planar = planar->GetPointMap();
        request = Request::Mapped;
    } else if (transform) {
        inOnePass = false;
    }
    const bool viewed = context->transform != nullptr;
    if (inOnePass && viewed)
        placing.view = context->transform->GetPointMap();
    MagicParticleQuad scratch[kChunk];
    u32 total = 0;
    GEResultEnum outcome = GE_OK;
    // Placed in one pass, the lists are written when the batch flushes, beside the other
    // draws' lists; the form is kept at the first list.
    u32 form = ~0u;
    auto keepForm = [&] {
        DeferredForm kept;
        kept.placing = placing;
        if (placing.planar.m)
            std::memcpy(kept.planar.m, placing.planar.m, sizeof kept.planar.m);
        if (placing.view.m)
            std::memcpy(kept.view.m, placing.view.m, sizeof kept.view.m);
        kept.diffuse = diffuseOf;
        kept.request = request;
        kept.viewed = viewed;
        return batch.KeepForm(&WriteDeferred, &kept, sizeof kept);
    };

    if (state != Idle && Magic_InInterval(emitter) && buffers) {
        ParticleSystem* system = ParticleSystem::Instance();
        MagicRenderedList list{};
        for (int listed = Magic_GetRenderedParticlesList(emitter, 0, &list);
             listed == MAGIC_OK && list.particleCount > 0 && outcome == GE_OK;
             listed = Magic_GetRenderedParticlesList(emitter, list.particleType + 1, &list)) {
            // A list whose texture is missing (untextured, or its atlas failed to load)
            // is not drawn.
            Image* atlas = system->GetAtlas(atlasBase, list.textureId);
            if (!atlas || !atlas->GetTexture())
                continue;
            const u32 want = static_cast<u32>(list.particleCount);
            if (inOnePass) {
                if (form == ~0u)
                    form = keepForm();
                batch.DeferRun(shader, atlas->GetTexture(), list.intense ? 2 : 1, want, form, list.emitter,
                               list.particleType);
                total += want;
                continue;
            }
            SVertex2D* v = batch.BeginRun(shader, atlas->GetTexture(), list.intense ? 2 : 1, want);
            const u32 got =
                WriteQuads(ListSource{list.emitter, list.particleType}, v, want, diffuseOf, scratch);
            const u32 count = got * 4;
            if (result && result->box)
                for (u32 k = 0; k < count; ++k)
                    result->box->AddPoint(math::Point3{v[k].x, v[k].y, v[k].z});
            if (transform && count > 0)
                outcome = transform->ApplyTransform(v, format, count);
            if (outcome == GE_OK && result && result->transformedBox)
                for (u32 k = 0; k < count; ++k)
                    result->transformedBox->AddPoint(math::Point3{v[k].x, v[k].y, v[k].z});
            if (outcome == GE_OK && context->transform && count > 0)
                outcome = context->transform->TransformVertices(v, format, count);
            if (outcome != GE_OK) {
                batch.EndRun(0);
                break;
            }
            Graphics::SnapVertices(v, format, count);
            batch.EndRun(got);
            total += got;
        }
    }

    if (result)
        result->count = total & 0xFFFF;
    return outcome;
}

} // namespace render
