/*
 * A skinned horizontal slider made of a bar drawn only up to the knob, a knob inside a holder
 * layer, and an optional sparkle emitter that follows the knob. Values map linearly onto knob x
 * between trackStart and trackEnd. Clicking the bar makes the knob glide to the click in OnUpdate
 * with a cosine ease, while grabbing the knob drags it directly. Every change goes through Report,
 * which asks the listener first and stores value only when the listener returns GE_OK. OfferValue
 * reports a release and then moves the knob.
 */
#include "Source/TD/Screens/SorvanSlider.h"
#include "Core/Base/Log.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/MathHelpers.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/ParticlesLayer.h"
#include "Framework/Widget/Frame.h"
#include "Framework/Widget/FrameManager.h"
#include "Source/TD/Screens/SkinParts.h"
#include "Source/TD/Screens/SliderLayer.h"
#include <algorithm>
#include <cmath>
#include <numbers>

SorvanSlider::SorvanSlider() : widget::WidgetHitTestListener(this)
{
    // Slot 0 holds the bar and slot 1 the knob holder, both filled by Init.
    stateLayers.resize(2, nullptr);
}

SorvanSlider::~SorvanSlider()
{
    // The holder does not delete its child; the state table deletes the holder.
    if (knob) {
        // The knob is detached first, so the holder is not left with a deleted child.
        if (knob->parent)
            knob->parent->RemoveChild(knob);
        delete knob;
        knob = nullptr;
    }
    skin::ReturnContainer(*this);
}

const widget::TypeId& SorvanSlider::GetTypeId() const
{
    return SorvanSliderTypeId();
}

widget::TypeId& SorvanSlider::SorvanSliderTypeId()
{
    static widget::TypeId id = widget::MakeDerivedTypeId(widget::Slider::SliderTypeId());
    return id;
}

void SorvanSlider::Grow(float x, float y, float w, float h)
{
    // Rectangles are kept in whole units; fractions are dropped.
    const i32 entry[4] = {static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(w), static_cast<i32>(h)};
    // The first rectangle is copied and later ones are merged in, so unionRect covers the bar and
    // the knob.
    if (!hasRect)
        std::copy(entry, entry + 4, unionRect);
    else
        RectUnion(unionRect, unionRect, entry);
    hasRect = true;
}

GEResultEnum SorvanSlider::Init(file::ImageContainer* skin, const std::wstring& barName,
                                const std::wstring& knobName, const std::wstring&)
{
    // The fourth name is ignored; an empty bar or knob name, or no image, refuses the build.
    if (barName.empty() || knobName.empty() || !skin) {
        GE_LOG(L"Skinned slider refused: it needs a layered image, a bar and a knob (bar '%s', knob '%s').\n")
            << barName << knobName;
        return GE_FAIL;
    }
    SetLayer(static_cast<gui::GameControl*>(this), false);
    SetListener(static_cast<widget::WidgetListener*>(this), false);
    skin::LendContainer(*this, skin, this, this, static_cast<widget::WidgetHitTestListener*>(this));

    // The bar: its image moves into a layer that draws only up to the knob.
    layer::Rect barRect;
    layer::ImageLayer* loaded = nullptr;
    if (GEResultEnum result = LoadLayer(barName, &barRect, &loaded))
        return result;
    render::Image* barImage = loaded->image;
    // The image is taken out before the loaded layer is deleted, so deleting that layer does not
    // free it; it is then handed to the SliderLayer.
    loaded->ownsImage = false;
    loaded->image = nullptr;
    delete loaded;
    bar = new SliderLayer;
    bar->SetImage(barImage, true);
    bar->hitListener = static_cast<widget::WidgetHitTestListener*>(this);
    bar->SetPosition(barRect.x, barRect.y, 0.0f);
    stateLayers[0] = bar;
    Grow(barRect.x, barRect.y, barRect.w, barRect.h);

    layer::Rect knobRect;
    if (GEResultEnum result = LoadLayer(knobName, &knobRect, &knob))
        return result;
    // The knob is centred on its holder and shifted 2 px; the holder sits at the knob's centre
    // less 2, so the picture lands back at its own rectangle while the holder's scaling works
    // about its centre.
    knob->SetPosition(2.0f - knobRect.w / 2.0f, -knobRect.h / 2.0f, 0.0f);
    knobHolder = new layer::Layer;
    knobHolder->AddChild(knob);
    knobHolder->SetPosition(knobRect.x + knobRect.w / 2.0f - 2.0f, knobRect.y + knobRect.h / 2.0f, 0.0f);
    stateLayers[1] = knobHolder;
    Grow(knobRect.x, knobRect.y, knobRect.w, knobRect.h);

    UpdateLayout();

    const int barWidth = barImage ? barImage->GetWidth() : 0;
    const int knobWidth = knob->image ? knob->image->GetWidth() : 0;
    // Integer halving: a knob 25 wide gives 12.
    halfKnobWidth = static_cast<float>(knobWidth / 2);
    trackStart = bar->position.x + halfKnobWidth;
    // E.g. a bar at x 100 that is 200 wide, with a knob 24 wide: the track runs from 112 to 112 +
    // 174 = 286.
    trackEnd = trackStart + static_cast<float>(barWidth - knobWidth - 2);
    // Values are positions along the track: without a track there is nothing to divide by.
    if (barWidth <= 0 || trackEnd <= trackStart) {
        GE_LOG(L"Skinned slider refused: the bar '%s' (%d wide) leaves the knob '%s' (%d wide) no track.\n")
            << barName << barWidth << knobName << knobWidth;
        return GE_FAIL;
    }

    // The sparkle is optional; without an emitter the slider works the same, only without
    // particles.
    emitter = render::ParticleSystem::Instance()->CreateEmitter("blik_1");
    if (emitter) {
        emitter->SetLoopMode(1);
        particles = new layer::ParticlesLayer(emitter, true);
        if (GEResultEnum result = AddLayer(particles, 0))
            return result;
    }
    built = true;
    // Only a fully built slider updates; it starts at maximum, reported as a release.
    return OfferValue(maximum);
}

float SorvanSlider::ClampToTrack(float x) const
{
    return std::clamp(x, trackStart, trackEnd);
}

float SorvanSlider::ValueAt(float x) const
{
    // A degenerate track maps every position to minimum, so there is no division by zero.
    if (trackEnd <= trackStart)
        return minimum;
    // On the track 112..286 with values 0..1, x = 199 gives 0.5.
    return minimum + (maximum - minimum) * (x - trackStart) / (trackEnd - trackStart);
}

void SorvanSlider::SetKnobX(float x)
{
    if (!bar || !knobHolder)
        return;
    if (knobHolder->position.x != x)
        knobHolder->SetX(x);
    // The bar's source[2] becomes the distance from the bar's left to the knob, never negative, so
    // the bar is drawn up to the knob.
    bar->source[2] = std::max(0.0f, x - bar->position.x);
    bar->InvalidateLocalBounds();
    if (emitter) {
        const float at[2] = {x, 0.0f};
        emitter->SetPosition(at, 0);
    }
}

void SorvanSlider::OnValueChanged()
{
    // When minimum equals maximum, t is 0 and the knob goes to the track start; t is not clamped
    // here.
    const float t = maximum == minimum ? 0.0f : (value - minimum) / (maximum - minimum);
    SetKnobX(trackStart + (trackEnd - trackStart) * t);
}

GEResultEnum SorvanSlider::Report(float v, bool released)
{
    // A nonzero answer from the listener keeps the old value and is passed back to the caller.
    if (sliderListener) {
        const GEResultEnum result =
            released ? sliderListener->OnSliderReleased(this, v) : sliderListener->OnSliderMoved(this, v);
        if (result)
            return result;
    }
    value = v;
    return GE_OK;
}

GEResultEnum SorvanSlider::OfferValue(float v)
{
    // If the value is refused, the knob is not moved.
    if (GEResultEnum result = Report(v, true))
        return result;
    OnValueChanged();
    return GE_OK;
}

math::Point3 SorvanSlider::ToControl(const layer::Layer* from, math::Point3 p) const
{
    const layer::Layer* self = static_cast<const gui::GameControl*>(this);
    // Walks up the parents, applying only scale and position, until it reaches the control; a
    // layer outside the control is followed up to the root.
    for (const layer::Layer* l = from; l && l != self; l = l->parent) {
        p.x = p.x * l->scale.x + l->position.x;
        p.y = p.y * l->scale.y + l->position.y;
    }
    return p;
}

GEResultEnum SorvanSlider::GetCaptureInfo(const math::Point3& point, widget::CaptureInfo* out)
{
    const math::Point3 hit = ToControl(notifiedLayer, point);
    // A bar click glides from the knob's x to the click, clamped to the track; the duration is the
    // distance divided by kGlideSpeed.
    if (bar && notifiedLayer == bar) {
        dragging = true;
        glideStart = knobHolder->position.x;
        glideTarget = ClampToTrack(hit.x);
        glideDuration = std::fabs(glideTarget - glideStart) / kGlideSpeed;
        glideElapsed = 0.0f;
        grabOffset = 0.0f;
    } else if (knob && notifiedLayer == knob) {
        dragging = true;
        glideDuration = 0.0f;
        glideElapsed = 0.0f;
        grabOffset = hit.x - knobHolder->position.x;
    }
    out->widget = static_cast<widget::Slider*>(this);
    out->layer = static_cast<gui::GameControl*>(this);
    out->x = grabOffset;
    out->y = hit.y;
    out->z = hit.z;
    out->captureFlag = false;
    return GE_OK;
}

GEResultEnum SorvanSlider::OnCapturedMouseDrag(const widget::CaptureInfo& capture, const math::Point3& point)
{
    if (GEResultEnum result = widget::WidgetListener::OnCapturedMouseDrag(capture, point))
        return result;
    if (!dragging)
        return GE_OK;
    const float x = ClampToTrack(point.x - grabOffset);
    // While a glide runs, drags only move its target.
    if (glideDuration != 0.0f) {
        glideTarget = x;
        return GE_OK;
    }
    SetKnobX(x);
    return Report(ValueAt(x), false);
}

GEResultEnum SorvanSlider::OnCapturedMouseUp(const widget::CaptureInfo& capture, const math::Point3& point,
                                             int button)
{
    GEResultEnum result = widget::WidgetListener::OnCapturedMouseUp(capture, point, button);
    // A release after a direct drag reports the final spot as released; a glide that is still
    // running reports its own end in OnUpdate.
    if (!result && dragging && glideDuration == 0.0f) {
        const float x = ClampToTrack(point.x - grabOffset);
        SetKnobX(x);
        result = Report(ValueAt(x), true);
    }
    dragging = false;
    return result;
}

GEResultEnum SorvanSlider::OnUpdate(float dt)
{
    if (!built)
        return GE_OK;
    if (emitter)
        emitter->Update(dt);
    // The sparkle runs while the slider is hovered, pressed or gliding, and is started or stopped
    // only when that changes.
    const bool wanted = hovered || pressed || glideDuration != 0.0f;
    if (wanted != emitterRunning) {
        emitterRunning = wanted;
        if (emitter) {
            if (wanted)
                emitter->Start();
            else
                emitter->Stop();
        }
    }
    // During a direct drag, pressAmount moves toward 1 at 5 per second, shrinking the knob to 0.95
    // of its size.
    pressAmount =
        skin::StepToward(pressAmount, dragging && glideDuration == 0.0f ? 1.0f : 0.0f, kPressRate * dt);
    skin::SetUniformScale(*knobHolder, 1.0f - 0.05f * pressAmount);

    if (glideDuration == 0.0f)
        return GE_OK;
    // Within one frame of the end, the glide snaps to its end, so it always finishes exactly.
    if (std::fabs(glideElapsed - glideDuration) < dt)
        glideElapsed = glideDuration;
    else
        glideElapsed = skin::StepToward(glideElapsed, glideDuration, dt);
    if (glideElapsed >= glideDuration) {
        const float target = glideTarget;
        glideElapsed = 0.0f;
        glideDuration = 0.0f;
        SetKnobX(target);
        // The end of a glide counts as a release once the pointer is up; otherwise the user is
        // still dragging.
        return Report(ValueAt(target), !dragging);
    }
    const float t = glideElapsed / glideDuration;
    // Cosine ease: at t = 0.5 the knob is halfway, and it starts and stops slowly.
    const float x =
        glideStart + (glideTarget - glideStart) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * t));
    SetKnobX(x);
    return Report(ValueAt(x), false);
}
