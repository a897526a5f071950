#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/BufferDoubleCache.h"
#include "Core/Render/DrawParam.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/BoundingBox.h"
#include "Core/Render/Math/MathHelpers.h"
#include "Core/Render/ParticleBatch.h"
#include "Core/Render/ParticleSystem.h"
#include "Core/Render/Render.h"
#include "Core/Render/RenderTarget.h"
#include "Core/Render/ShaderTextured.h"
#include "Core/Render/Vertex.h"
#include <algorithm>
#include <array>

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

GEResultEnum ParticleEmitter::Collect(ParticleBatch& batch, DrawParam* transform, ParticlesDrawResult* result)
{
    Graphics* context = graphics;
    ShaderTextured* shader = context->texturedShader;
    const VertexFormat& format = SVertex2D::Format();
    const math::Point4 tint = context->color;
    // Under a white tint each channel goes through unpacking and packing alone: a table
    // of that round trip gives the very same bytes.
    const bool white = tint.x == 1.0f && tint.y == 1.0f && tint.z == 1.0f && tint.w == 1.0f;
    static const std::array<u8, 256> kSameChannel = [] {
        std::array<u8, 256> table{};
        for (u32 c = 0; c < 256; ++c) {
            float rgba[4];
            ColorFromArgb(c, rgba);
            table[c] = static_cast<u8>(Graphics::PackColor(0.0f, 0.0f, rgba[2], 0.0f) & 255);
        }
        return table;
    }();
    const bool buffers = GetVertexCache<SVertex2D>(*render) && render->GetIndexCache16();
    u32 total = 0;
    GEResultEnum outcome = GE_OK;

    if (state != Idle && Magic_InInterval(emitter) && buffers) {
        ParticleSystem* system = ParticleSystem::Instance();
        MagicRenderedList list{};
        for (int listed = Magic_CreateFirstRenderedParticlesList(emitter, &list);
             listed == MAGIC_OK && list.particleCount > 0 && outcome == GE_OK;
             listed = Magic_CreateNextRenderedParticlesList(&list)) {
            // A list whose texture is missing (untextured, or its atlas failed to load)
            // is not drawn.
            Image* atlas = system->GetAtlas(atlasBase, list.textureId);
            if (!atlas || !atlas->GetTexture())
                continue;
            const u32 want = static_cast<u32>(list.particleCount);
            SVertex2D* v = batch.BeginRun(shader, atlas->GetTexture(), list.intense ? 2 : 1, want);
            u32 got = 0;
            MagicParticleQuad quad{};
            while (got < want && Magic_GetNextParticleVertexes(&quad) == MAGIC_OK) {
                u32 diffuse = 0;
                if (white) {
                    const u32 c = quad.color;
                    diffuse = u32(kSameChannel[c >> 24]) << 24 | u32(kSameChannel[(c >> 16) & 255]) << 16 |
                              u32(kSameChannel[(c >> 8) & 255]) << 8 | kSameChannel[c & 255];
                } else {
                    float rgba[4];
                    ColorFromArgb(quad.color, rgba);
                    diffuse = Graphics::PackColor(rgba[0] * tint.x, rgba[1] * tint.y, rgba[2] * tint.z,
                                                  rgba[3] * tint.w);
                }
                SVertex2D* corner = v + got * 4;
                for (int k = 0; k < 4; ++k) {
                    const MagicVertex& m = quad.vertex[k];
                    corner[k] = SVertex2D{m.x, m.y, 0.0f, 1.0f, diffuse, 0xFFFFFFFFu, m.u, m.v};
                }
                ++got;
            }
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
