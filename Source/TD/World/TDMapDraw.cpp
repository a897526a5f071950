// Drawing the level: the world as a painter's list of frame entries in fixed layers,
// drawn under the view transform, then the overlays, the tower menu, the HUD and its
// effects. Also the small drawing helpers of the level object.
#include "Source/TD/World/TDMap.h"

#include "Core/Base/Log.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Transform3D.h"
#include "Core/Render/ParticleBatch.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/RenderTarget.h"
#include "Framework/GameApplication.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/TDContextMenu.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/TMobShader.h"
#include "Source/TD/Towers/TDBulletList.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/Towers/TDTowerDrop.h"
#include "Source/TD/Units/TDMob.h"
#include "Source/TD/Units/TDModifier.h"
#include "Source/TD/World/InterfaceAtlas.h"
#include "Source/TD/World/LevelArt.h"
#include "Source/TD/World/ParticleEffect.h"
#include "Source/TD/World/PathGraph.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/QuadraticCurve.h"
#include "Source/TD/World/TDAnimationSet.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDLink.h"
#include "Source/TD/World/TDParticle.h"
#include "Source/TD/World/TDPoint.h"
#include "Source/TD/World/TDResources.h"
#include "Source/TD/World/TDSprite.h"
#include "Source/TD/World/TDWaves.h"
#include "Source/TD/World/UnitPrototype.h"
#include "Source/TD/World/WaveHint.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The radius disc is this many units across at scale 1.
constexpr float kRadiusImageSize = 336.0f;
// Interface circles convert degrees with this value of pi.
constexpr float kDegrees = 3.14f / 180.0f;

// A copy of a level entry for this frame: not rotated, scale 1, at its rectangle's
// centre.
TDFrameEntry* PlacedCopy(FrameEntryPool& pool, const TDFrameEntry& source)
{
    // Taken from the frame pool, so the copy stays valid only until clearDrawList releases the
    // pool. Its transform is rebuilt from scratch, which drops any rotation or scale of the
    // source.
    TDFrameEntry& copy = pool.take(source);
    copy.mQueued = false;
    copy.mTransform.Reset();
    copy.mTransform.Translate(source.centerX(), source.centerY());
    return &copy;
}

void Append(std::vector<TDFrameEntry*>& to, const std::vector<TDFrameEntry*>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// The view transform of the world: scale, then the offset.
math::Transform3D ViewTransform(float scale, const float offset[2])
{
    // Scale first, then offset: a world point p lands at p × scale + offset. onCommand undoes
    // exactly this, and drawWaveCountdowns applies it by hand.
    math::Transform3D view;
    view.Reset();
    view.Scale(scale, scale, 1.0f);
    view.Translate(offset[0], offset[1], 0.0f);
    return view;
}

void DrawCentredImage(render::Graphics* g, render::Image* image, const math::Transform2D& t, bool mirrored)
{
    // flipX follows mirrored. The request is then wrapped with transform t before it is issued.
    auto request = g->DrawImage(image);
    request.SetAlign(2, 2);
    request->flipX = mirrored ? 1 : 0;
    render::DrawTransform2DParam<render::DrawImageParam> placed(std::move(request), t);
}

} // namespace

bool compareDepth(const TDFrameEntry* a, const TDFrameEntry* b)
{
    // A strict less-than, as std::sort requires. Entries of equal depth keep no guaranteed order,
    // since std::sort is not stable.
    return a->mDepth < b->mDepth;
}

void TDMap::collectDrawList(render::Graphics* g)
{
    if (mWaves) {
        // Units come in runs of one kind and tier: the store and the sprite's lists are
        // searched once per run.
        std::optional<TDMob::Animations> animations;
        const UnitPrototype* prototype = nullptr;
        int kind = 0, tier = 0;
        bool known = false;
        for (TDMob* mob : mWaves->mobs) {
            // The first mob always starts a run, because known is false. After that, a new run
            // starts whenever kind or tier differs from the previous mob's.
            if (!known || mob->mPrototypeId != kind || mob->mUpgradeIndex != tier) {
                kind = mob->mPrototypeId;
                tier = mob->mUpgradeIndex;
                prototype = mPrototypes ? mob->getPrototype(*mPrototypes) : nullptr;
                // Reset first, so a kind without a prototype draws with no animations rather than
                // the previous run's.
                animations.reset();
                if (prototype)
                    animations.emplace(*prototype);
                known = true;
            }
            mob->drawBodyAs(*this, animations ? &*animations : nullptr);
        }
    }
    for (TDTower* tower : mTowers)
        tower->draw(g, mFrameEntries, mTowerSprites);

    if (mLevelArt) {
        for (const TDFrameEntry* layer : mLevelArt->mLayerSprites) {
            if (!layer->mVisible)
                continue;
            TDFrameEntry* copy = PlacedCopy(mFrameEntries, *layer);
            const std::wstring& name = copy->mName;
            // Layer names may be paths in the art's image: the last part classifies.
            const size_t slash = name.rfind(L'/');
            const std::wstring leaf = slash == std::wstring::npos ? name : name.substr(slash + 1);
            // Classified by the first character of the leaf name. "bg/^trees" goes over the ground
            // units, "%..." draws near the very top, exactly "##" comes last in the layered run,
            // and every other name is ground.
            if (!leaf.empty() && (leaf[0] == L'^' || leaf[0] == L'$'))
                mOverLayers.push_back(copy);
            else if (!leaf.empty() && leaf[0] == L'%')
                mTopLayers.push_back(copy);
            else if (leaf == L"##")
                mHashLayers.push_back(copy);
            else
                mGroundLayers.push_back(copy);
        }
        for (const TDFrameEntry* object : mLevelArt->mSpotSprites)
            if (object->mVisible)
                mLevelObjects.push_back(PlacedCopy(mFrameEntries, *object));
    }

    // Units and tower sprites are ordered by depth within their own list only. The lists
    // themselves stay in the fixed order below.
    std::sort(mGroundUnits.begin(), mGroundUnits.end(), compareDepth);
    std::sort(mUpperUnits.begin(), mUpperUnits.end(), compareDepth);
    std::sort(mTowerSprites.begin(), mTowerSprites.end(), compareDepth);

    // Append order is paint order: each list draws over the ones before it.
    for (const std::vector<TDFrameEntry*>* layer :
         {&mGroundLayers, &mGroundShadows, &mGroundUnits, &mOverLayers, &mUpperShadows, &mUpperUnits,
          &mLevelObjects, &mTowerSprites, &mHashLayers})
        Append(mDrawList, *layer);

    // Effects go after all layers regardless of the depth they carry. Only the emitter is set, so
    // drawDrawList treats these entries as particles.
    for (const ParticleEffect* effect : mEffects) {
        if (!effect->emitter)
            continue;
        TDFrameEntry& entry = mFrameEntries.take();
        entry.mEmitter = effect->emitter;
        entry.mDepth = effect->y;
        entry.mTransform.Translate(effect->x, effect->y);
        mDrawList.push_back(&entry);
    }

    if (mPathPicture && mActiveShown) {
        TDFrameEntry& highlight = mFrameEntries.take();
        // The picture is shared with the level, never released by the copy.
        highlight.mImage = ImageHandle(mPathPicture.get(), [](render::Image*) {});
        highlight.mTransform.Translate(512.0f, 384.0f - mVisibleRect[1]);
        highlight.mAdditive = true;
        // The alpha pulses between 0.2 and 0.4: it is 0.2 when the sine is −1 and 0.4 when it is
        // 1.
        const float pulse = 0.2f + 0.2f * 0.5f * (1.0f + std::sin(5.0f * mGameTime));
        highlight.mColor = math::Point4{0.804f, 0.75f, 0.171f, pulse};
        mDrawList.push_back(&highlight);
    }

    Append(mDrawList, mTopLayers);
    // Hints are drawn centred on their rectangle, where their hit test finds them.
    if (mWaveHint)
        for (const TDFrameEntry* hint : mWaveHint->entries)
            mDrawList.push_back(PlacedCopy(mFrameEntries, *hint));
}

void TDMap::drawDrawList(render::Graphics* g)
{
    render::ShaderTextured* plain = g->multShader;
    // The effects next to each other in the list are drawn together, before the next
    // picture.
    std::optional<render::ParticleBatch> effects;
    // Emitter entries draw inside one ParticleBatch that spans a run of them. The first picture
    // after the run resets it and so ends the batch. Entries with neither emitter nor image are
    // skipped.
    for (TDFrameEntry* entry : mDrawList) {
        if (entry->mEmitter) {
            if (!effects)
                effects.emplace(g);
            g->DrawParticles(entry->mEmitter);
            (void)g->SetBlendMode(1); // stores only
            continue;
        }
        if (!entry->mImage)
            continue;
        effects.reset();
        g->SetColor(entry->mColor.x, entry->mColor.y, entry->mColor.z, entry->mColor.w);
        // An entry's own shader receives its second colour. Entries without one fall back to the
        // plain multiplying shader, which is reassigned only when it differs.
        if (entry->mShader) {
            g->texturedShader = entry->mShader;
            entry->mShader->SetColor2(entry->mColor2);
        } else if (g->texturedShader != plain) {
            g->texturedShader = plain;
        }
        if (entry->mAdditive)
            (void)g->SetBlendMode(2); // stores only
        DrawLevelPicture(g, *entry, mViewScale, mViewOffset);
        if (entry->mAdditive)
            (void)g->SetBlendMode(1); // stores only
    }
    // Ends any batch still open and restores the plain shader, so drawing after the list starts
    // from the defaults.
    effects.reset();
    g->texturedShader = plain;
}

void TDMap::clearDrawList()
{
    mDrawList.clear();
    for (std::vector<TDFrameEntry*>* list :
         {&mGroundLayers, &mOverLayers, &mTopLayers, &mLevelObjects, &mHashLayers, &mGroundShadows,
          &mGroundUnits, &mUpperShadows, &mUpperUnits, &mTowerSprites})
        list->clear();
    // Releasing the pool invalidates every entry taken this frame. This has to come after the list
    // and anything built from it has been drawn.
    mFrameEntries.release();
}

void TDMap::draw(render::Graphics* g)
{
    // Nothing is drawn when the level is not running or there is no graphics context.
    if (!mRunning || !g)
        return;
    // The path picture is repainted before the world is collected, so the highlight uses this
    // frame's picture. Only a picture that exists is repainted, so a failed creation is not
    // retried from here.
    if (mPathPicture && mPathPictureDirty)
        paintPathPicture();

    math::Transform3D* saved = g->GetTransform();
    math::Transform3D view = ViewTransform(mViewScale, mViewOffset);
    // The world, marks, countdowns, ranges and bullets appear only on screens whose row keeps the
    // world behind. Overlays and the interface are drawn on every screen.
    if (ScreenRowOf(mScreen).worldBehind) {
        drawWorld(g, view, saved);
        drawSelectedUnitMark(g, view, saved);
        drawWaveCountdowns(g);
        if (mShowRanges)
            drawRanges(g);
        clearDrawList();
        drawBullets(g, view, saved);
    }
    drawOverlays(g, view, saved);
    drawMenuAndInterface(g, view, saved);
}

void TDMap::drawWorld(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved)
{
    (void)g->SetBlendMode(1); // stores only
    collectDrawList(g);

    g->SetTransform(&view);
    drawDrawList(g);
    g->SetTransform(saved);

    // Health bars and info are drawn after the world, under the restored transform. The bar frame
    // is looked up once for all mobs.
    if (mWaves) {
        // Units come in runs of one kind and tier: the store is searched once per run,
        // the bar once per frame.
        const TDFrameEntry* bar = TDMob::healthBarFrame();
        const UnitPrototype* prototype = nullptr;
        int kind = 0, tier = 0;
        bool known = false;
        for (const TDMob* mob : mWaves->mobs) {
            if (!known || mob->mPrototypeId != kind || mob->mUpgradeIndex != tier) {
                kind = mob->mPrototypeId;
                tier = mob->mUpgradeIndex;
                prototype = mPrototypes ? mob->getPrototype(*mPrototypes) : nullptr;
                known = true;
            }
            mob->drawInfoAs(g, *this, prototype, bar);
        }
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (TDTower* tower : mTowers)
        tower->drawMarks(g);
}

void TDMap::drawSelectedUnitMark(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved)
{
    if (!mSelectedMob || !mEnemySpot)
        return;
    // The mark is lifted by the mY of the first frame of the prototype's default ("") animation.
    // Without such a frame it sits at the mob's position.
    float lift = 0.0f;
    const UnitPrototype* prototype = mPrototypes ? mSelectedMob->getPrototype(*mPrototypes) : nullptr;
    if (prototype && prototype->sprite && !prototype->sprite->frames("").empty())
        lift = prototype->sprite->frames("").front()->mY;
    g->SetTransform(&view);
    mEnemySpot->draw(g, mSelectedMob->mX, mSelectedMob->mY - lift, 0.0f);
    g->SetTransform(saved);
}

void TDMap::drawWaveCountdowns(render::Graphics* g)
{
    if (!mWaveHint || !mWaves || mWaveHint->entries.empty())
        return;
    const std::wstring text = waveCountdownText();
    FontHandle font = GameFont(L"td/data/fonts/main_42_3");
    if (font.Get())
        (void)g->SetFont(font); // the handle holds a font: it cannot fail
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The same text is drawn for every hint. Each point is mapped by hand from world to screen: mX
    // 100, width 40, scale 2 and offset 10 give x = (100 + 20) × 2 + 10 = 250, at the hint's top
    // edge.
    for (const TDFrameEntry* hint : mWaveHint->entries) {
        const float x = (hint->mX + hint->mWidth * 0.5f) * mViewScale + mViewOffset[0];
        const float y = hint->mY * mViewScale + mViewOffset[1];
        auto request = g->DrawText(text);
        request.SetAlign(2, 1);
        request.Translate(x, y);
    }
}

void TDMap::drawRanges(render::Graphics* g)
{
    if (!mInterface || !mInterface->radius || !mInterface->radius->mImage)
        return;
    render::Image* disc = mInterface->radius->mImage.get();
    for (const TDModifier* area : mAreaModifiers) {
        // Areas of kind 101 with a duration fade from full alpha to 0 as they age. Every other
        // area draws at 0.5.
        const float alpha =
            area->mKind == 101 && area->mDuration > 0.0f ? 1.0f - area->mElapsed / area->mDuration : 0.5f;
        g->SetColor(1.0f, 0.0f, 0.0f, alpha);
        math::Transform2D t;
        // The disc image spans kRadiusImageSize units, so a radius of 168 scales it by 0.5.
        t.Scale(area->mRadius / kRadiusImageSize, area->mRadius / kRadiusImageSize);
        t.Translate(area->mX, area->mY);
        DrawCentredImage(g, disc, t, false);
    }
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    FontHandle font = GameFont(L"td/data/fonts/main_32_2");
    if (font.Get())
        (void)g->SetFont(font); // the handle holds a font: it cannot fail
    for (const TDTower* tower : mTowers) {
        const UnitPrototype* tier = tower->currentPrototype();
        // A tower without a current prototype gets radius 0, so its disc collapses and only its
        // step count is drawn.
        const float r = tier ? tier->r : 0.0f;
        math::Transform2D t;
        t.Scale(r / kRadiusImageSize, r / kRadiusImageSize);
        t.Translate(tower->x(), tower->y());
        DrawCentredImage(g, disc, t, false);
        const std::wstring label = std::to_wstring(tower->tierSteps());
        auto request = g->DrawText(label);
        request.SetAlign(2, 3);
        request.Translate(tower->x(), tower->y());
    }
}

void TDMap::drawBullets(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved)
{
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    g->SetTransform(&view);
    if (mBullets)
        mBullets->draw(g);
    g->SetTransform(saved);
}

// On every screen while the level runs.
void TDMap::drawOverlays(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved)
{
    g->SetTransform(&view);
    if (mFloatingLabels)
        mFloatingLabels->draw(g);
    DrawSprites(mFloatingSprites, g);
    for (TDTowerSpecial* special : mSpecials)
        special->draw(g);
    {
        // Each block scope ends its ParticleBatch before the blend mode is set or the next batch
        // starts.
        render::ParticleBatch particles(g);
        for (TDParticle* particle : mParticles)
            particle->draw(g);
    }
    (void)g->SetBlendMode(1); // stores only
    {
        render::ParticleBatch particles(g);
        for (const ParticleEffect* effect : mHudEffects)
            if (effect->emitter)
                g->DrawParticles(effect->emitter);
    }
    g->SetTransform(saved);
}

void TDMap::drawMenuAndInterface(render::Graphics* g, math::Transform3D& view, math::Transform3D* saved)
{
    // A dead context menu is released here, at draw time, and is not drawn again.
    if (mContextMenu) {
        if (!mContextMenu->alive) {
            mContextMenu.reset();
        } else {
            g->SetTransform(&view);
            mContextMenu->draw(g);
            g->SetTransform(saved);
        }
    }

    // HUD layer 0 lies under the world emitters and active-button effects. Layer 1 is drawn over
    // them.
    if (mHud) {
        mHud->draw(g);
        mHud->drawLayer(g, 0);
    }

    g->SetTransform(&view);
    {
        render::ParticleBatch particles(g);
        for (render::ParticleEmitter* emitter : mEmitters)
            g->DrawParticles(emitter);
    }
    g->SetTransform(saved);

    if (mActiveShown && mActiveEmitter)
        g->DrawParticles(mActiveEmitter.get());
    if (ScreenRowOf(mScreen).worldBehind && mActiveButtonEmitter)
        g->DrawParticles(mActiveButtonEmitter.get());

    if (mHud)
        mHud->drawLayer(g, 1);

    if (mShowWaveTimeline == 1)
        drawWaveTimeline(g, mWaves.get());
}

std::wstring TDMap::waveCountdownText() const
{
    // Without a hint or waves the time left is 0, so the text reads "incoming".
    const float left = mWaveHint && mWaves ? mWaveHint->dueTime - mWaves->clock : 0.0f;
    // Truncated toward zero: the last second reads "incoming".
    const int seconds = static_cast<int>(left);
    // Truncation maps 3.7 s to "3", and anything from just under 1 s down to just over −1 s to
    // "incoming".
    if (seconds == 0)
        return LocalStrings::Instance()->get(L"game_incoming");
    return LocalStrings::Instance()->get(L"game_nextwave") + L" " + std::to_wstring(seconds);
}

float TDMap::linkLength(const TDLink& link) const
{
    // A link without a curve has length 0.
    const std::optional<QuadraticCurve> curve = LinkCurve(mPoints, link);
    if (!curve)
        return 0.0f;
    // Eleven samples, t = 0 to 1 in tenths: the whole link, its last tenth included.
    float length = 0.0f;
    CurvePoint previous = curve->p0;
    for (int i = 1; i <= 10; ++i) {
        const CurvePoint next = curve->point(static_cast<float>(i) / 10.0f);
        const float dx = next.x - previous.x;
        const float dy = next.y - previous.y;
        // Each of the ten chords adds its straight length, so for a straight link the sum equals
        // the exact distance.
        length += std::sqrt(dx * dx + dy * dy);
        previous = next;
    }
    return length;
}

void TDMap::stampLink(render::Graphics* g, const TDLink& link, render::Image* brush)
{
    const std::optional<QuadraticCurve> found = LinkCurve(mPoints, link);
    if (!g || !brush || !found)
        return;
    const QuadraticCurve& curve = *found;
    // Stamps start at t = 0 and continue until t reaches 1. The loop also stops when the next
    // parameter fails to exceed t, which includes NaN.
    for (float t = 0.0f; t < 1.0f;) {
        const CurvePoint at = curve.point(t);
        auto request = g->DrawImage(brush);
        request.SetAlign(2, 2);
        request.Translate(at.x, at.y);
        const float next = NextCurveParameter(curve, t, 25.0f, 0.0f);
        // A curve that no longer moves ends the stamping.
        if (!(next > t))
            break;
        t = next;
    }
}

void TDMap::paintPathPicture()
{
    // The old picture and the dirty flag are cleared first. Every early return below therefore
    // leaves no picture and no pending repaint, except for the failed clear.
    mPathPicture.reset();
    mPathPictureDirty = false;
    framework::GameApplication* application = framework::GetGameApplication();
    render::RenderDX9* renderer = application ? application->render.get() : nullptr;
    if (!renderer)
        return;
    const framework::FloatRect& visible = application->visibleRect;
    // The visible rectangle is kept for the highlight's vertical placement in collectDrawList.
    mVisibleRect[0] = visible.x;
    mVisibleRect[1] = visible.y;
    mVisibleRect[2] = visible.width;
    mVisibleRect[3] = visible.height;
    render::RenderTarget* target = nullptr;
    if (renderer->CreateRenderTarget(static_cast<int>(visible.width), static_cast<int>(visible.height),
                                     &target, 1) != GE_OK ||
        !target) {
        GE_LOG(L"The path picture (%d x %d) could not be made.\n")
            << static_cast<int>(visible.width) << static_cast<int>(visible.height);
        return;
    }
    mPathPicture.reset(target);
    render::Image* brush = mInterface && mInterface->brush ? mInterface->brush->mImage.get() : nullptr;
    // The context begins a scene when none is running and replays it when it goes.
    render::Graphics g(target, render::GraphicsShaders{renderer->GetGeomShader(), renderer->GetMultShader(),
                                                       renderer->GetTintShader()});
    if (g.sceneResult != GE_OK) {
        // Nothing was recorded against the target yet: it can go at once.
        mPathPicture.reset();
        return;
    }
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (g.Clear(transparent, 0.0f) != GE_OK) {
        // Stamped uncleared, the picture would show what the target held: it is
        // painted again on the next frame instead.
        mPathPictureDirty = true;
        return;
    }
    math::Transform3D shift;
    // Only x is shifted, by −visible.x, so world x maps to target column 0 at the visible left
    // edge.
    shift.Translate(-visible.x, 0.0f, 0.0f);
    g.SetTransform(&shift);
    stampAllLinks(&g, brush);
    // The transform is reset before g goes out of scope, so no pointer to the local shift outlives
    // it.
    g.SetTransform(nullptr);
}

void TDMap::stampAllLinks(render::Graphics* g, render::Image* brush)
{
    // Every link is stamped with the same brush, in list order.
    for (const TDLink* link : mLinks)
        stampLink(g, *link, brush);
}

void TDMap::drawCircle(render::Graphics* g, float x, float y, float radius)
{
    if (!g)
        return;
    // The circle is drawn as 36 line segments of 10 degrees each.
    for (int i = 0; i < 36; ++i) {
        const float a0 = static_cast<float>(10 * i) * kDegrees;
        const float a1 = static_cast<float>(10 * (i + 1)) * kDegrees;
        const float p0[2] = {x + std::cos(a0) * radius, y + std::sin(a0) * radius};
        const float p1[2] = {x + std::cos(a1) * radius, y + std::sin(a1) * radius};
        g->DrawLine(p0, p1);
    }
}

void TDMap::drawWaveTimeline(render::Graphics* g, TDWaves* waves)
{
    if (!g || !waves)
        return;
    for (size_t index = 0; index < waves->protos.size(); ++index) {
        const TDWaveProto* wave = waves->protos[index];
        std::wstring line;
        for (const TDWaveEnemy* entry : wave->entries) {
            // Each entry's due time is the wave's slot (timeout × index) plus the wave's own
            // delay, plus the entry's x / 45, minus the clock, plus 0.5. With timeout 30, index 1,
            // delay 5, x 90 and clock 20 it is 17.5, shown as 17.
            const float due = waves->timeout * static_cast<float>(index) + static_cast<float>(wave->timeout) +
                              entry->x / 45.0f - waves->clock + 0.5f;
            line += std::to_wstring(entry->state) + L"(" + std::to_wstring(static_cast<int>(due)) + L"), ";
        }
        auto request = g->DrawText(line);
        // Each wave gets its own text line, 20 units below the previous one.
        request.Translate(0.0f, 20.0f * static_cast<float>(index));
    }
}
