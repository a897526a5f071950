// The level's in-world interface set-up, the HUD's speed buttons and the labels that
// announce gifts.
#include "Source/TD/World/TDMap.h"

#include "Core/Base/WideFormat.h"
#include "Core/Render/ParticleEmitter.h"
#include "Framework/GameApplication.h"
#include "Framework/Layer/RectHitLayer.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TextFit.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/World/InterfaceAtlas.h"
#include "Source/TD/World/TDFloatingLabels.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/WaveHint.h"

#include <algorithm>

namespace {

constexpr float kGiftGap = 8.0f;      // between a gift's label and a box it keeps clear of
constexpr float kGiftLifetime = 2.0f; // seconds a gift's label rises (at the labels' speed)

} // namespace

void TDMap::loadInterface()
{
    // The set first: the hint and the labels take their images from it.
    if (!mInterface)
        mInterface = std::make_unique<InterfaceAtlas>();
    mInterface->load();
    mWaveHint.reset();
    mWaveHint = std::make_unique<WaveHint>();
    mFloatingLabels.reset();
    mFloatingLabels = std::make_unique<TDFloatingLabels>();
}

void TDMap::updateSpeedButtons()
{
    if (!mHud)
        return;
    mHud->setButtonVisible(L"play_btn_ac", mSpeed == 1.0f);
    mHud->setButtonVisible(L"play_btn", mSpeed != 1.0f);
    mHud->setButtonVisible(L"speed_btn_ac", mSpeed == 2.0f);
    mHud->setButtonVisible(L"speed_btn", mSpeed != 2.0f);
    mHud->setButtonVisible(L"options_btn_ac", false);
    mHud->setButtonVisible(L"pause_btn_ac", mSpeed == 0.0f);
    mHud->setButtonVisible(L"pause_btn", mSpeed != 0.0f);

    if (!mActiveButtonEmitter)
        return;
    // The glow sits on the centre of the lit button.
    const wchar_t* lit = mSpeed == 0.0f   ? L"pause_btn_ac"
                         : mSpeed == 1.0f ? L"play_btn_ac"
                         : mSpeed == 2.0f ? L"speed_btn_ac"
                                          : nullptr;
    float at[2] = {0.0f, 0.0f};
    if (const TDFrameEntry* button = lit ? mHud->findButton(lit) : nullptr) {
        at[0] = button->centerX();
        at[1] = button->centerY();
    }
    mActiveButtonEmitter->SetPosition(at, 1);
}

void TDMap::showGift(const wchar_t* pattern, int amount, const std::vector<layer::Rect>& keepClear)
{
    if (!mHud || !mFloatingLabels || amount == 0)
        return;
    // Where the player acted (a build, a click on a crystal): the counters sit under
    // the HUD's bar and the tutorial's panel, which are drawn over the level's labels.
    const float px = mHud->pointerX;
    const float py = mHud->pointerY;
    if (px < 0.0f || py < 0.0f)
        return;
    WideFormat text(LocalStrings::Instance()->get(pattern));
    text % amount;
    text.Finish();
    // The label is centred over the pointer and rises for its whole life. Where a box
    // to keep clear lies over the pointer's column anywhere along that way, the label
    // starts below the box, far enough that its rise stays clear too (or above it when
    // there is no room below), so that its two seconds are not spent hidden. A box
    // beside the pointer's column (the tutorial's arrow by a new tower, mostly
    // transparent) leaves it where the player acted.
    const float height = LayOutText(mFloatingLabels->font.Get(), text.Output(), 0.0f).height * mViewScale;
    const float rise = kGiftLifetime * TDFloatingLabels::kSpeedScale * mViewScale;
    // The design screen the HUD and the tutorial are laid out on.
    const framework::GameApplication* application = framework::GetGameApplication();
    const float screenHeight = application ? static_cast<float>(application->screenSize.height) : 0.0f;
    float top = py - 40.0f;
    for (size_t pass = 0; pass <= keepClear.size(); ++pass) {
        const auto under = std::find_if(keepClear.begin(), keepClear.end(), [&](const layer::Rect& box) {
            return px >= box.x && px < box.x + box.w && top + height > box.y && top - rise < box.y + box.h;
        });
        if (under == keepClear.end())
            break;
        const float below = under->y + under->h + kGiftGap + rise;
        top = screenHeight <= 0.0f || below + height <= screenHeight ? below : under->y - kGiftGap - height;
    }
    const float x = (px - mViewOffset[0]) / mViewScale;
    const float y = (top - mViewOffset[1]) / mViewScale;
    if (TDFloatingLabels::Label* label = mFloatingLabels->add(TDFloatingLabels::kTextKind, x, y)) {
        label->text = text.Output();
        label->lifetime = kGiftLifetime;
        label->align = 2;
    }
}
