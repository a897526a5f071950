/*
 * Draws a tower's beam as a row of particle emitters along the line from the start point to the
 * target's draw position. The constructor and update both size the row to ceil(length /
 * mLinkLength). Update also moves the end with the target, grows mGrowth towards 1 and advances
 * the emitters. Draw lays the emitters along the angle, spaced by mGrowth; stop lets them fade,
 * and forgetTarget freezes the end.
 */
#include "Source/TD/World/TDBeamParticle.h"

#include "Core/Render/Graphics.h"
#include "Core/Render/ParticleEmitter.h"
#include "Source/TD/Units/TDMob.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

} // namespace

TDBeamParticle::TDBeamParticle(TDMob* target, float x, float y, const std::string& effectName)
    : TDParticle(std::string()), mEffectName(effectName), mStartX(x), mStartY(y), mTarget(target)
{
    // Without a target the beam has zero length and starts with no emitter.
    mEndX = target ? target->mDrawX : x;
    mEndY = target ? target->mDrawY : y;
    aim();
    const size_t count = wantedCount();
    // An emitter that fails to start is skipped, and update tries again for the missing ones.
    for (size_t i = 0; i < count; ++i)
        if (render::ParticleEmitter* emitter = startedEmitter(mEffectName))
            mEmitters.push_back(emitter);
}

float TDBeamParticle::length() const
{
    const float dx = mEndX - mStartX;
    const float dy = mEndY - mStartY;
    return std::sqrt(dx * dx + dy * dy);
}

float TDBeamParticle::angle() const
{
    // atan2 gives (-180, 180], so a beam pointing along -y reads -90 and becomes 270.
    float degrees = std::atan2(mEndY - mStartY, mEndX - mStartX) * 180.0f / kPi;
    if (degrees < 0.0f)
        degrees += 360.0f;
    return degrees;
}

size_t TDBeamParticle::wantedCount() const
{
    return static_cast<size_t>(std::ceil(length() / mLinkLength));
}

void TDBeamParticle::aim()
{
    // The transform is reset before rotating, so the rotation does not pile up across updates.
    mTransform.Reset();
    mTransform.Rotate(angle());
}

void TDBeamParticle::update(float dt)
{
    // Growth rises by 10 per second and reaches full length after 0.1 s of updates.
    mGrowth = std::fmin(mGrowth + 10.0f * dt, 1.0f);
    if (const TDMob* target = mTarget.get()) {
        mEndX = target->mDrawX;
        mEndY = target->mDrawY;
    }
    const size_t wanted = wantedCount();
    if (wanted < mEmitters.size()) {
        // One link less per update, so a closing target shortens the beam smoothly.
        const auto last = mEmitters.release(mEmitters.back());
        last->Stop();
    }
    while (wanted > mEmitters.size()) {
        render::ParticleEmitter* emitter = startedEmitter(mEffectName);
        if (!emitter)
            break;
        mEmitters.push_back(emitter);
    }
    aim();
    for (render::ParticleEmitter* emitter : mEmitters) {
        const u32 state = emitter->GetState();
        if (state == render::ParticleEmitter::Playing || state == render::ParticleEmitter::Stopping)
            emitter->Update(dt);
    }
}

void TDBeamParticle::draw(render::Graphics* g)
{
    if (!g || mEmitters.empty())
        return;
    const float degrees = angle();
    const float radians = degrees * kPi / 180.0f;
    const float full = length();
    const size_t count = mEmitters.size();
    for (size_t i = 0; i < count; ++i) {
        // The last link ends at the target; the others follow each other from the tower.
        const float d =
            i + 1 < count ? static_cast<float>(i) * mLinkLength : std::fmax(full - mLinkLength, 0.0f);
        math::Transform2D t;
        t.Rotate(degrees);
        t.Translate(mStartX + mGrowth * d * std::cos(radians), mStartY + mGrowth * d * std::sin(radians));
        render::DrawTransform2DParam<render::DrawParticlesParam> request(g->DrawParticles(mEmitters[i]), t);
    }
}

void TDBeamParticle::stop()
{
    for (render::ParticleEmitter* emitter : mEmitters)
        if (emitter->GetState() == render::ParticleEmitter::Playing)
            emitter->Stop();
}

void TDBeamParticle::forgetTarget(const TDMob* unit)
{
    // The check goes through get(), so a handle whose unit is already gone reads null and matches
    // no live unit.
    if (mTarget == unit)
        mTarget = nullptr;
}
