/*
 * Plays short animated effects: a TDAnimatedSprite owns an animation set and runs it on a clock,
 * either looping or dying after its last frame. It shows its frame only once a start delay has
 * dropped below zero. UpdateSprites and DrawSprites run a level's sprite list.
 */
#include "Source/TD/World/TDSprite.h"

#include "Core/Render/Graphics.h"
#include "Core/Render/Math/Random.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDFrameEntry.h"

#include <algorithm>
#include <cmath>

TDAnimatedSprite::TDAnimatedSprite(const std::wstring& description) : mSet(new TDAnimationSet(description))
{
    mSet->mFps = 20.0f;
}

TDAnimatedSprite::~TDAnimatedSprite()
{
    delete mSet;
}

float TDAnimatedSprite::duration() const
{
    // Length in seconds: 10 frames at 20 fps give 0.5. A non-positive rate gives 0 rather than a
    // division by zero.
    return mSet->mFps > 0.0f ? static_cast<float>(mSet->frameCount()) / mSet->mFps : 0.0f;
}

void TDAnimatedSprite::update(float dt)
{
    mClock += dt;
    mDelay -= dt;
    // True once the clock passes the start of the last frame: with 10 frames at 20 fps, a clock of
    // 0.46 gives 9.2 > 9.
    if (mClock * mSet->mFps > static_cast<float>(mSet->frameCount() - 1)) {
        if (!mLoop) {
            mAlive = 0;
        } else {
            mDelay = 0.0f;
            // Subtracting one period, rather than zeroing, carries the time overshoot into the
            // next loop.
            mClock -= duration();
        }
    }
    if (mDelay <= 0.0f)
        mSet->advance(dt);
}

void TDAnimatedSprite::draw(render::Graphics* graphics)
{
    if (!graphics)
        return;
    const float left = duration() - mClock;
    // A sprite 0.05 s from its end gets alpha 0.25; past the end the alpha stays at 0.
    if (left < 0.2f)
        graphics->SetColor(1.0f, 1.0f, 1.0f, std::max(0.0f, left / 0.2f));
    if (mDelay < 0.0f) {
        if (mUnit)
            mSet->draw(graphics, mUnit->mDrawX, mUnit->mDrawY, 0.0f);
        else
            mSet->draw(graphics, mX, mY, 0.0f);
    }
    // Restores opaque white so the fade does not carry over to whatever draws next.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void TDAnimatedSprite::enqueue(std::vector<TDFrameEntry>& list)
{
    const TDFrameEntry* frame = mSet->currentFrame();
    if (!frame || mDelay >= 0.0f)
        return;
    const float x = mUnit ? mUnit->mDrawX : mX;
    const float y = mUnit ? mUnit->mDrawY : mY;
    TDFrameEntry copy = *frame;
    copy.mX = x + frame->mX - mSet->mAnchorX;
    copy.mY = y + frame->mY - mSet->mAnchorY;
    copy.mDepth = y;
    copy.mQueued = false;
    list.push_back(copy);
}

void UpdateSprites(OwnedPointers<TDSprite>& sprites, float dt)
{
    sprites.eraseIf([dt](TDSprite* sprite) {
        sprite->update(dt);
        return !sprite->isAlive();
    });
}

void DrawSprites(const std::vector<TDSprite*>& sprites, render::Graphics* graphics)
{
    for (TDSprite* sprite : sprites)
        sprite->draw(graphics);
}

void RandomPointInRing(float centerX, float centerY, float inner, float outer, float* x, float* y)
{
    const float angle = RandomFloat() * 360.0f * 3.14159265f / 180.0f;
    const float radius = inner + (outer - inner) * RandomFloat();
    if (x)
        *x = centerX + radius * std::cos(angle);
    if (y)
        *y = centerY + radius * std::sin(angle);
}
