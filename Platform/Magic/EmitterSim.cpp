#include "Platform/Magic/EmitterSim.h"
#include "Core/Base/Simd.h"

#include <algorithm>
#include <cmath>

namespace magic {
namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

} // namespace

std::shared_ptr<const EmitterDesc> EmitterDesc::Make(const PtcDocument& document, const PtcEmitter& emitter)
{
    auto desc = std::make_shared<EmitterDesc>();
    desc->params = emitter;
    desc->params.types.clear();
    for (const PtcParticleType& type : emitter.types) {
        ResolvedType resolved;
        resolved.params = type;
        if (type.atlas != kNoAtlas) {
            const PtcAtlas& atlas = document.atlases[type.atlas];
            const PtcFrame& frame = atlas.frames[type.frame];
            resolved.textureId = static_cast<int>(type.atlas);
            resolved.u0 = static_cast<float>(frame.x) / static_cast<float>(atlas.width);
            resolved.v0 = static_cast<float>(frame.y) / static_cast<float>(atlas.height);
            resolved.u1 = static_cast<float>(frame.x + frame.width) / static_cast<float>(atlas.width);
            resolved.v1 = static_cast<float>(frame.y + frame.height) / static_cast<float>(atlas.height);
            desc->hasTextures = true;
        }
        desc->types.push_back(resolved);
    }
    return desc;
}

EmitterSim::EmitterSim(std::shared_ptr<const EmitterDesc> desc)
    : mDesc(std::move(desc)), mParticles(mDesc->types.size()), mEmitDebt(mDesc->types.size()),
      mRandom(mDesc->params.seed), mInterpolation(mDesc->params.interpolation != 0),
      mLoopMode(mDesc->params.loopMode)
{
}

bool EmitterSim::SetLoopMode(int mode)
{
    if (mode < MAGIC_LOOP_ONCE || mode > MAGIC_LOOP_FOREVER)
        return false;
    mLoopMode = mode;
    return true;
}

bool EmitterSim::SetPositionMode(int mode)
{
    if (mode != MAGIC_POSITION_EMITTER && mode != MAGIC_POSITION_ALL)
        return false;
    mPositionMode = mode;
    return true;
}

void EmitterSim::SetPosition(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (mPositionMode == MAGIC_POSITION_ALL) {
        const float dx = x - mX, dy = y - mY;
        for (auto& list : mParticles) {
            for (Particle& p : list) {
                p.x += dx;
                p.prevX += dx;
                p.y += dy;
                p.prevY += dy;
            }
        }
    }
    mX = x;
    mY = y;
}

int EmitterSim::ParticleCount() const
{
    size_t total = 0;
    for (const auto& list : mParticles)
        total += list.size();
    return static_cast<int>(total);
}

void EmitterSim::Clear()
{
    for (auto& list : mParticles)
        list.clear();
    std::fill(mEmitDebt.begin(), mEmitDebt.end(), 0.0);
    mCarry = 0.0;
}

void EmitterSim::SetInterrupt(bool on)
{
    mInterrupt = on;
    if (on || !mDoneByInterrupt || mEnded)
        return;
    mDoneByInterrupt = false;
    mTimelineDone = false;
    if (mLoopMode == MAGIC_LOOP_REPEAT)
        mTime = mDesc->params.interval1;
}

void EmitterSim::Stop()
{
    Clear();
    mEnded = true;
}

void EmitterSim::Restart()
{
    Clear();
    mRandom = Random(mDesc->params.seed);
    mTime = 0.0;
    mTimelineDone = false;
    mDoneByInterrupt = false;
    mEnded = false;
}

bool EmitterSim::ToInterval1(float speed)
{
    if (!std::isfinite(speed) || speed <= 0.0f)
        return false;
    Restart();
    const double target = mDesc->params.interval1;
    // The lead-in never takes more steps than a file may ask for at speed 1.
    const double step = std::max(static_cast<double>(mDesc->params.updateTime) * speed,
                                 target / static_cast<double>(kMaxLeadInSteps));
    while (mTime < target && !mEnded) {
        Step(std::min(step, target - mTime));
        if (target - mTime < 1e-6)
            mTime = target;
    }
    return true;
}

bool EmitterSim::Update(double time)
{
    if (mEnded)
        return false;
    if (!std::isfinite(time) || time < 0.0)
        time = 0.0;
    const double step = mDesc->params.updateTime;
    mCarry += time;
    int steps = 0;
    while (mCarry >= step && !mEnded) {
        if (steps == kMaxStepsPerUpdate) {
            mCarry = std::fmod(mCarry, step);
            break;
        }
        Step(step);
        mCarry -= step;
        ++steps;
    }
    if (mEnded)
        mCarry = 0.0;
    return !mEnded;
}

void EmitterSim::Step(double dt)
{
    const float seconds = static_cast<float>(dt / 1000.0);
    // A busy level steps a thousand emitters of a few dozen particles each, and their
    // particles are rarely still cached: asking for every line at once lets the loads
    // overlap instead of each waiting in turn.
    for (const std::vector<Particle>& list : mParticles) {
        const char* bytes = reinterpret_cast<const char*>(list.data());
        const size_t size = list.size() * sizeof(Particle);
        for (size_t offset = 0; offset < size; offset += 64)
            __builtin_prefetch(bytes + offset, 1);
    }
    const float age = static_cast<float>(dt);
    for (size_t t = 0; t < mParticles.size(); ++t) {
        const PtcParticleType& params = mDesc->types[t].params;
        auto& list = mParticles[t];
        // Each particle is moved, and kept in place or moved down over those that
        // died before it, in one pass: the survivors stay in their order.
        Particle* kept = list.data();
#if GE_SSE2
        // Each lane does what the plain code does to its field, in the same order:
        // v += g s, then x += v s, rotation += spin s and age += dt (as dt x 1). Adding
        // -0 leaves spin and life as they are, to the bit.
        const __m128 pull = _mm_setr_ps(params.gravityX * seconds, params.gravityY * seconds, -0.0f, -0.0f);
        const __m128 scale = _mm_setr_ps(seconds, seconds, seconds, age);
        const __m128 rates = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        const __m128 ageRate = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
        for (const Particle& p : list) {
            const __m128 was = _mm_load_ps(&p.x);
            const __m128 moving = _mm_add_ps(_mm_load_ps(&p.vx), pull);
            const __m128 by = _mm_or_ps(_mm_and_ps(moving, rates), ageRate);
            const __m128 now = _mm_add_ps(was, _mm_mul_ps(by, scale));
            // Gone once its age reaches its life.
            const bool gone = (_mm_movemask_ps(_mm_cmpge_ps(now, moving)) & 8) != 0;
            _mm_store_ps(&kept->x, now);
            _mm_store_ps(&kept->vx, moving);
            _mm_store_ps(&kept->prevX, was);
            kept += gone ? 0 : 1;
        }
#else
        for (const Particle& p : list) {
            Particle q = p;
            q.prevX = p.x;
            q.prevY = p.y;
            q.prevRotation = p.rotation;
            q.prevAge = p.age;
            q.age += age;
            q.vx += params.gravityX * seconds;
            q.vy += params.gravityY * seconds;
            q.x += q.vx * seconds;
            q.y += q.vy * seconds;
            q.rotation += q.spin * seconds;
            *kept = q;
            kept += q.age >= q.life ? 0 : 1;
        }
#endif
        list.erase(list.begin() + (kept - list.data()), list.end());
    }

    const bool emitting = !mTimelineDone;
    for (size_t t = 0; t < mParticles.size() && emitting; ++t) {
        const ResolvedType& type = mDesc->types[t];
        double& debt = mEmitDebt[t];
        debt += static_cast<double>(type.params.rate) * dt / 1000.0;
        while (debt >= 1.0) {
            debt -= 1.0;
            if (mParticles[t].size() < type.params.maxParticles)
                Spawn(type, mParticles[t]);
        }
    }

    mTime += dt;
    const double duration = mDesc->params.duration;
    if (mTime >= duration && (mTimelineDone || (mInterrupt && mLoopMode != MAGIC_LOOP_ONCE))) {
        // An interrupted cycle neither starts again nor holds at its end.
        mDoneByInterrupt = mDoneByInterrupt || !mTimelineDone;
        mTime = duration;
        mTimelineDone = true;
    } else if (mTime >= duration) {
        switch (mLoopMode) {
        case MAGIC_LOOP_REPEAT:
            mTime = mDesc->params.interval1 + (mTime - duration);
            if (mTime >= duration)
                mTime = mDesc->params.interval1;
            break;
        case MAGIC_LOOP_FOREVER:
            mTime = duration;
            break;
        default:
            mTime = duration;
            mTimelineDone = true;
            break;
        }
    }
    if (mTimelineDone && ParticleCount() == 0)
        mEnded = true;
}

void EmitterSim::Spawn(const ResolvedType& type, std::vector<Particle>& into)
{
    const PtcParticleType& params = type.params;
    // Always the same draws in the same order, whatever the ranges are.
    const float angle =
        (params.angle + mDirection + mRandom.Range(-0.5f, 0.5f) * params.spread) * kDegreesToRadians;
    const float speed = mRandom.Range(params.speedMin, params.speedMax);
    const float offsetX = mRandom.Range(-0.5f, 0.5f) * mDesc->params.spawnWidth;
    const float offsetY = mRandom.Range(-0.5f, 0.5f) * mDesc->params.spawnHeight;
    const float life = mRandom.Range(params.lifeMin, params.lifeMax);
    const float spin = mRandom.Range(params.spinMin, params.spinMax);

    // A new list takes room for as many particles as its type keeps alive at once,
    // instead of growing through one allocation after another while it fills.
    if (into.capacity() == 0) {
        const double alive = std::ceil(static_cast<double>(params.rate) * params.lifeMax / 1000.0) + 1.0;
        into.reserve(
            static_cast<size_t>(std::max(1.0, std::min(alive, static_cast<double>(params.maxParticles)))));
    }

    Particle p;
    p.x = p.prevX = mX + offsetX;
    p.y = p.prevY = mY + offsetY;
    // Angles turn counter-clockwise on a screen whose y axis points down.
    p.vx = std::cos(angle) * speed;
    p.vy = -std::sin(angle) * speed;
    p.rotation = p.prevRotation = 0.0f;
    p.spin = spin;
    p.age = p.prevAge = 0.0f;
    p.life = std::max(life, params.lifeMin);
    into.push_back(p);
}

void EmitterSim::PrefetchType(int type) const
{
    if (type < 0 || type >= TypeCount())
        return;
    constexpr size_t kLine = 64;
    const std::vector<Particle>& list = mParticles[static_cast<size_t>(type)];
    const char* bytes = reinterpret_cast<const char*>(list.data());
    const size_t size = list.size() * sizeof(Particle);
    for (size_t at = 0; at < size; at += kLine)
        __builtin_prefetch(bytes + at);
}

float EmitterSim::DrawBlend() const
{
    // Between steps, interpolation draws the particle part of the way from its last
    // position to its current one.
    return mInterpolation ? static_cast<float>(std::clamp(mCarry / mDesc->params.updateTime, 0.0, 1.0))
                          : 1.0f;
}

// A quad is built four lanes at a time (corners, or colour channels) with the very
// operations, in the same order, that one corner or one channel goes through alone:
// a frame builds tens of thousands of quads.
struct EmitterSim::QuadForm {
#if GE_SSE2
    __m128 uv01, uv23;           // u, v of corners 0 and 1, of corners 2 and 3
    __m128 colorFrom, colorSpan; // per channel from the lowest byte up: start, end - start
#else
    float uv[4][2];
    uint32_t colorStart, colorEnd;
#endif
    float sizeStart, sizeSpan;
};

EmitterSim::QuadForm EmitterSim::FormOf(const ResolvedType& resolved)
{
    const PtcParticleType& params = resolved.params;
    QuadForm form;
#if GE_SSE2
    const __m128i zero = _mm_setzero_si128();
    const auto channels = [&zero](uint32_t argb) {
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(argb));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
    };
    form.uv01 = _mm_setr_ps(resolved.u0, resolved.v0, resolved.u1, resolved.v0);
    form.uv23 = _mm_setr_ps(resolved.u1, resolved.v1, resolved.u0, resolved.v1);
    form.colorFrom = channels(params.colorStart);
    form.colorSpan = _mm_sub_ps(channels(params.colorEnd), form.colorFrom);
#else
    const float uv[4][2] = {{resolved.u0, resolved.v0},
                            {resolved.u1, resolved.v0},
                            {resolved.u1, resolved.v1},
                            {resolved.u0, resolved.v1}};
    std::copy(&uv[0][0], &uv[0][0] + 8, &form.uv[0][0]);
    form.colorStart = params.colorStart;
    form.colorEnd = params.colorEnd;
#endif
    form.sizeStart = params.sizeStart;
    form.sizeSpan = params.sizeEnd - params.sizeStart;
    return form;
}

bool EmitterSim::Quad(int type, int index, float blend, MagicParticleQuad& quad) const
{
    if (type < 0 || type >= TypeCount() || index < 0 || index >= TypeParticleCount(type))
        return false;
    BuildQuad(FormOf(mDesc->types[type]), mParticles[type][index], blend, quad);
    return true;
}

int EmitterSim::Quads(int type, int first, int count, float blend, MagicParticleQuad* quads) const
{
    if (type < 0 || type >= TypeCount() || first < 0 || count <= 0)
        return 0;
    const std::vector<Particle>& list = mParticles[type];
    if (static_cast<size_t>(first) >= list.size())
        return 0;
    const int filled =
        static_cast<int>(std::min(list.size() - static_cast<size_t>(first), static_cast<size_t>(count)));
    const QuadForm form = FormOf(mDesc->types[type]);
    const Particle* p = list.data() + first;
    for (int i = 0; i < filled; ++i)
        BuildQuad(form, p[i], blend, quads[i]);
    return filled;
}

void EmitterSim::BuildQuad(const QuadForm& form, const Particle& p, float blend, MagicParticleQuad& quad)
{
#if GE_SSE2
    // Place and turn drawn between the last two steps, three lanes at once.
    const __m128 was = _mm_load_ps(&p.prevX);
    const __m128 drawn = _mm_add_ps(was, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(&p.x), was), _mm_set1_ps(blend)));
    const float rotation =
        _mm_cvtss_f32(_mm_shuffle_ps(drawn, drawn, _MM_SHUFFLE(2, 2, 2, 2))) * kDegreesToRadians;
#else
    const float x = p.prevX + (p.x - p.prevX) * blend;
    const float y = p.prevY + (p.y - p.prevY) * blend;
    const float rotation = (p.prevRotation + (p.rotation - p.prevRotation) * blend) * kDegreesToRadians;
#endif
    const float lifeFraction = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float half = 0.5f * (form.sizeStart + form.sizeSpan * lifeFraction);

    // Most particles never turn: cos 0 and sin 0 are exactly 1 and 0.
    const bool turned = rotation != 0.0f;
    const float c = turned ? std::cos(rotation) : 1.0f, s = turned ? std::sin(rotation) : 0.0f;
#if GE_SSE2
    // Corner offsets: top-left, top-right, bottom-right, bottom-left.
    const __m128 h = _mm_set1_ps(half);
    const __m128 ox = _mm_xor_ps(h, _mm_setr_ps(-0.0f, 0.0f, 0.0f, -0.0f));
    const __m128 oy = _mm_xor_ps(h, _mm_setr_ps(-0.0f, -0.0f, 0.0f, 0.0f));
    const __m128 cs = _mm_set1_ps(c), ss = _mm_set1_ps(s);
    // x + ox c + oy s and y - ox s + oy c, summed left to right.
    const __m128 x = _mm_shuffle_ps(drawn, drawn, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(drawn, drawn, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 xs = _mm_add_ps(_mm_add_ps(x, _mm_mul_ps(ox, cs)), _mm_mul_ps(oy, ss));
    const __m128 ys = _mm_add_ps(_mm_sub_ps(y, _mm_mul_ps(ox, ss)), _mm_mul_ps(oy, cs));
    const __m128 xy01 = _mm_unpacklo_ps(xs, ys), xy23 = _mm_unpackhi_ps(xs, ys);
    float* out = &quad.vertex[0].x;
    _mm_storeu_ps(out, _mm_movelh_ps(xy01, form.uv01));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(xy01, form.uv01, _MM_SHUFFLE(3, 2, 3, 2)));
    _mm_storeu_ps(out + 8, _mm_movelh_ps(xy23, form.uv23));
    _mm_storeu_ps(out + 12, _mm_shuffle_ps(xy23, form.uv23, _MM_SHUFFLE(3, 2, 3, 2)));

    // Each channel a + (b - a) t + 1/2, held to [0, 255] and truncated.
    const __m128 mixed = _mm_add_ps(
        _mm_add_ps(form.colorFrom, _mm_mul_ps(form.colorSpan, _mm_set1_ps(lifeFraction))), _mm_set1_ps(0.5f));
    const __m128 held = _mm_min_ps(_mm_max_ps(mixed, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    const __m128i bytes = _mm_cvttps_epi32(held);
    const __m128i words = _mm_packs_epi32(bytes, bytes);
    quad.color = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int i = 0; i < 4; ++i) {
        const float ox = corners[i][0], oy = corners[i][1];
        quad.vertex[i].x = x + ox * c + oy * s;
        quad.vertex[i].y = y - ox * s + oy * c;
        quad.vertex[i].u = form.uv[i][0];
        quad.vertex[i].v = form.uv[i][1];
    }
    quad.color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((form.colorStart >> shift) & 0xFF);
        const float b = static_cast<float>((form.colorEnd >> shift) & 0xFF);
        const float channel = std::clamp(a + (b - a) * lifeFraction + 0.5f, 0.0f, 255.0f);
        quad.color |= static_cast<uint32_t>(channel) << shift;
    }
#endif
}

} // namespace magic
