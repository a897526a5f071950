/*
 * Builds and runs the options dialog from the "td/options" layered image. Init adds, in order: the
 * title layer, four captions, three closing buttons and their caption, the two volume sliders,
 * four -/+ step buttons, two mode switches with their text, the stored volumes, the optional
 * notice and the reset button. A nonzero result from any step ends Init with that result. Clicks
 * come back through OnButtonClick and slider releases through OnSliderReleased, which passes the
 * new volume to the sound system and the profile. A screen-mode signal, connected in the
 * constructor and dropped in the destructor, keeps the switches matched to the window.
 */
#include "Source/TD/Screens/OptionsDialog.h"
#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/ImageContainer.h"
#include "Framework/GameApplication.h"
#include "Framework/GameWindow.h"
#include "Framework/Layer/TextLayer.h"
#include "Framework/ScreenModeSignal.h"
#include "Platform/Bass/Bass.h"
#include "Source/TD/Audio/Sound.h"
#include "Source/TD/Audio/SoundSystem.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Screens/SorvanButton.h"
#include "Source/TD/Screens/SorvanSlider.h"
#include "Source/TD/Screens/SorvanSwitchButton.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"
#include <algorithm>

namespace {

constexpr const wchar_t* kFont80 = L"td/data/fonts/main_80";
constexpr const wchar_t* kFont42 = L"td/data/fonts/main_42_2";
constexpr const wchar_t* kFont42b = L"td/data/fonts/main_42_3";
constexpr const wchar_t* kFont32 = L"td/data/fonts/main_32_1";
// The one underlay layer that every push button of the dialog sits on.
constexpr const wchar_t* kUnderlay = L"buttons/menu/menu_sh";

} // namespace

OptionsDialog::OptionsDialog()
{
    name = "Options";
    // A mode switched while the dialog is open (Alt+Enter) shows on its switches.
    static int serial = 0;
    screenModeListener = ++serial;
    framework::ScreenModeSignal::Instance().Connect(screenModeListener, [this](bool) { ShowScreenMode(); });
}

OptionsDialog::~OptionsDialog()
{
    framework::ScreenModeSignal::Instance().Disconnect(screenModeListener);
}

PlayerProgress* OptionsDialog::Progress()
{
    // Null when no level is current; callers then skip the profile and keep only the sound
    // system's volumes.
    TDMap* map = CurrentLevel();
    return map ? map->progress() : nullptr;
}

GEResultEnum OptionsDialog::AddSlider(SorvanSlider** out, const wchar_t* bar, const wchar_t* knob,
                                      const wchar_t* underlay)
{
    SorvanSlider* slider = MakeControl<SorvanSlider>();
    // A zero result is success throughout; the underlay is inserted only after the bar and knob
    // were built.
    GEResultEnum built = slider->Init(GetContainer(), bar, knob, L"");
    if (!built)
        built = slider->InsertNamedLayer(underlay, gui::kInsertTrapHits);
    slider->sliderListener = this;
    return AdoptControl(slider, built, out);
}

GEResultEnum OptionsDialog::AddSwitch(SorvanSwitchButton** out, const wchar_t* unselected,
                                      const wchar_t* highlight, const wchar_t* selected,
                                      const wchar_t* underlay)
{
    SorvanSwitchButton* button = MakeControl<SorvanSwitchButton>();
    const GEResultEnum built = button->Init(GetContainer(), unselected, highlight, selected, underlay);
    button->buttonListener = this;
    return AdoptControl(button, built, out);
}

GEResultEnum OptionsDialog::Init()
{
    // A failing step returns at once; the controls added so far stay on the dialog.
    if (GEResultEnum result = OpenSkin(L"td/options"))
        return result;
    if (GEResultEnum result = AddNamedLayer(L"title", 0))
        return result;
    // Each caption: the anchor entry it is centred in, its string key and its font.
    const struct {
        const wchar_t* anchor;
        const wchar_t* key;
        const wchar_t* font;
    } texts[] = {
        {L"main_options/options_title", L"options_OptionsTitle", kFont80},
        {L"main_options/sounds_and_music", L"options_OptionsSounds", kFont42},
        {L"main_options/game_type", L"options_OptionsGameType", kFont42},
        {L"main_options/window_type", L"options_OptionsWindowType", kFont42},
    };
    for (const auto& text : texts) {
        if (GEResultEnum result = AddText(text.anchor, text.key, SkinFont(text.font)))
            return result;
    }
    // Every push button sits over the same (invisible) underlay.
    const struct {
        SorvanButton** out;
        const wchar_t* normal;
        const wchar_t* highlight;
    } closing[] =
        {
            {&menuButton, L"buttons/menu/menu_in", L"buttons/menu/menu_ac"},
            {&okButton, L"buttons/close/ok_in", L"buttons/close/ok_ac"},
            {&cheatButton, L"buttons/cheat/cheat_in", L"buttons/cheat/cheat_ac"},
        },
      steps[] = {
          {&musicDecrease, L"buttons/music_dec/b_in", L"buttons/music_dec/b_ac"},
          {&musicIncrease, L"buttons/music_inc/b_in", L"buttons/music_inc/b_ac"},
          {&soundDecrease, L"buttons/sound_dec/b_in", L"buttons/sound_dec/b_ac"},
          {&soundIncrease, L"buttons/sound_inc/b_in", L"buttons/sound_inc/b_ac"},
      };
    // Each closing button gets this dialog as its listener, so its clicks reach OnButtonClick.
    for (const auto& button : closing) {
        if (GEResultEnum result = AddSkinButton(button.out, button.normal, button.highlight, kUnderlay, this))
            return result;
    }
    if (GEResultEnum result =
            AddText(L"buttons/close/close_caption", L"options_OptionsOk", SkinFont(kFont80)))
        return result;
    // The two sliders differ only in their bar, knob and back entries.
    if (GEResultEnum result =
            AddSlider(&soundSlider, L"main_options/sound/sound_bar", L"main_options/sound/sound_begunok",
                      L"main_options/sound/sound_back"))
        return result;
    if (GEResultEnum result =
            AddSlider(&musicSlider, L"main_options/music/music_bar", L"main_options/music/music_begunok",
                      L"main_options/music/music_back"))
        return result;
    for (const auto& step : steps) {
        if (GEResultEnum result = AddSkinButton(step.out, step.normal, step.highlight, kUnderlay, this))
            return result;
    }

    if (GEResultEnum result = AddSwitch(&windowSwitch, L"main_options/window/window_nonselected",
                                        L"main_options/window/window_ac", L"main_options/window/window_in",
                                        L"main_options/window/window_sh"))
        return result;
    LocalStrings* strings = LocalStrings::Instance();
    const FontHandle switchFont = SkinFont(kFont42b);
    layer::TextLayer* first = nullptr;
    layer::TextLayer* second = nullptr;
    // The window switch's two text lines; first and second are set here, because AddSkinTextLayer
    // fills its out pointer whenever it succeeds.
    if (GEResultEnum result =
            AddSkinTextLayer(windowSwitch, switchFont, strings->get(L"options_caption"), &first))
        return result;
    if (GEResultEnum result =
            AddSkinTextLayer(windowSwitch, switchFont, strings->get(L"options_window_add"), &second))
        return result;
    // The first line, top-aligned half a line (less a unit) above the switch's origin,
    // stands centred on the switch; the second starts at the origin.
    const float lineHeight = switchFont ? switchFont->GetLineAdvance() : 0.0f;
    // E.g. a line advance of 42 puts the first line at y = -20; without a font, lineHeight is 0
    // and it sits at y = 1.
    for (layer::TextLayer* line : {first, second}) {
        line->SetAlign(2, 0);
        line->SetPosition(0.0f, line == first ? -(lineHeight - 2.0f) * 0.5f : 0.0f, 0.0f);
        line->SnapToPixels();
    }

    if (GEResultEnum result =
            AddSwitch(&fullScreenSwitch, L"main_options/fullscreen/fullscreen_nonselected",
                      L"main_options/fullscreen/fullscreen_ac", L"main_options/fullscreen/main_menu_in",
                      L"main_options/fullscreen/main_menu_sh"))
        return result;
    // The full-screen switch has a single text line, and its layer is not kept.
    if (GEResultEnum result = AddSkinTextLayer(fullScreenSwitch, switchFont, strings->get(L"options_fs")))
        return result;

    // The profile's volumes are applied again before the sliders show them.
    SoundSystem* sound = SoundSystem::Instance();
    if (PlayerProgress* progress = Progress()) {
        sound->setMusicVolume(progress->getMusicVolume());
        sound->setSoundVolume(progress->getSoundVolume());
    }
    // Setting value and calling OnValueChanged only moves the knob without reporting to the
    // listener, so nothing is written back to the profile here. Without a profile, the sliders
    // show the sound system's current volumes.
    soundSlider->value = sound->mSoundVolume;
    soundSlider->OnValueChanged();
    musicSlider->value = sound->mMusicVolume;
    musicSlider->OnValueChanged();

    // Selects the switch of the current mode before the dialog is first seen.
    ShowScreenMode();

    if (gCopyrightsActive) {
        const std::string& key = FeatureConfig::instance()->activeFeatures().copyrightsStringKey;
        std::wstring wideKey;
        if (key.empty() || !TryConvertToWide(key, wideKey, L"config.xml copyrights string_key"))
            wideKey = L"copyrights_txt";
        layer::TextLayer* notice = nullptr;
        // The notice hangs on the dialog itself rather than at an anchor, so it is placed by hand
        // at (512, 560) at 90% size.
        if (GEResultEnum result = AddSkinTextLayer(this, SkinFont(kFont32), strings->get(wideKey), &notice))
            return result;
        notice->SetScale(0.9f, 0.9f, 1.0f);
        notice->SetPosition(512.0f, 560.0f, 0.0f);
        notice->SnapToPixels();
    }
    // Runs last and returns nothing, so a missing reset button never fails Init.
    AddResetButton();
    return GE_OK;
}

void OptionsDialog::AddResetButton()
{
    // The reset comes after everything else the dialog holds, and an options image
    // without its pictures still gives the whole dialog, only without the button.
    constexpr const wchar_t* kNormal = L"buttons/reset/reset_in";
    constexpr const wchar_t* kHighlight = L"buttons/reset/reset_ac";
    file::ImageContainer* image = GetContainer();
    // Both pictures are checked first, so a missing one only logs here instead of failing inside
    // the button's build.
    if (!image || !image->FindLayer(kNormal) || !image->FindLayer(kHighlight)) {
        GE_LOG(L"Options: the image 'td/options' has no pictures for the reset button; the dialog is shown "
               L"without it.\n");
        return;
    }
    // A nonzero result means the button was not built; the caption is then left out too.
    if (AddSkinButton(&resetButton, kNormal, kHighlight, kUnderlay, this))
        return; // the button's own build has said why
    // A reset without its caption is still a button; the missing anchor is logged.
    (void)AddText(L"buttons/reset/reset_caption", L"options_reset", SkinFont(kFont32));
}

void OptionsDialog::ShowScreenMode()
{
    // The window's own flag: the application's is only the mode it started in.
    framework::GameApplication* application = framework::GetGameApplication();
    // With no application at all, the dialog treats the game as windowed.
    bool windowed = true;
    if (application)
        windowed = application->window ? application->window->windowed != 0 : application->windowed != 0;
    if (fullScreenSwitch)
        fullScreenSwitch->SetSelected(!windowed);
    if (windowSwitch)
        windowSwitch->SetSelected(windowed);
}

GEResultEnum OptionsDialog::StepVolume(SorvanSlider* slider, float current, float delta)
{
    if (!slider)
        return GE_OK;
    // E.g. 0.9 + 0.25 clamps to 1.0, and 0.1 - 0.25 clamps to 0. OfferValue reports the step as a
    // release, so OnSliderReleased applies and saves it before the knob moves.
    return slider->OfferValue(std::clamp(current + delta, 0.0f, 1.0f));
}

GEResultEnum OptionsDialog::OnButtonClick(widget::Button* button)
{
    // Every click plays the sound first, even one that ends up doing nothing.
    k2::SoundTags::Instance()->play(L"simple");
    // A null member never matches, so a control that was never built cannot be mistaken for the
    // clicked one.
    const auto is = [button](widget::Button* part) { return part && part == button; };
    SoundSystem* sound = SoundSystem::Instance();
    framework::GameApplication* application = framework::GetGameApplication();
    // Both closing buttons hide the dialog and delete it after it closes.
    if (is(menuButton) || is(okButton))
        return Hide(true);
    if (is(fullScreenSwitch) || is(windowSwitch)) {
        // Going windowed with a window that is too large shows a modal message instead, and the
        // mode is left unchanged.
        if (is(windowSwitch) && application && application->IsWindowTooLarge()) {
            auto* message = new TMessageBox(L"IllegalResolutionMessage", L"");
            message->renderer = renderer;
            return SorvanDialog::ShowModal(message, manager);
        }
        // Both switches call the same switch of mode; the switches are then reselected from the
        // window's actual flag.
        GEResultEnum result = application ? application->SwitchScreenMode() : GE_OK;
        ShowScreenMode();
        return result;
    }
    if (is(resetButton)) {
        // The question is the board's own modal window; the dialog makes way for it.
        TDMap* map = CurrentLevel();
        // The reset question is raised on the HUD, and this dialog then hides and is deleted.
        if (map && map->hud())
            map->hud()->showProfileResetDialog();
        return Hide(true);
    }
    if (is(cheatButton)) {
        // The dialog stays open after enabling the developer keys.
        if (TDMap* map = CurrentLevel())
            map->enableDevKeys();
        return GE_OK;
    }
    // Steps start from the sound system's current volume, not from the slider's value.
    if (is(musicDecrease) || is(musicIncrease))
        return StepVolume(musicSlider, sound->mMusicVolume, is(musicDecrease) ? -kVolumeStep : kVolumeStep);
    if (is(soundDecrease) || is(soundIncrease))
        return StepVolume(soundSlider, sound->mSoundVolume, is(soundDecrease) ? -kVolumeStep : kVolumeStep);
    return GE_OK;
}

GEResultEnum OptionsDialog::OnSliderReleased(widget::Slider* slider, float value)
{
    SoundSystem* sound = SoundSystem::Instance();
    PlayerProgress* progress = Progress();
    // The listener receives the base Slider pointer, so each member is cast the same way before
    // comparing.
    if (musicSlider && slider == static_cast<widget::Slider*>(musicSlider)) {
        sound->setMusicVolume(value);
        if (progress)
            progress->setMusicVolume(value);
    } else if (soundSlider && slider == static_cast<widget::Slider*>(soundSlider)) {
        sound->setSoundVolume(value);
        if (progress)
            progress->setSoundVolume(value);
    }
    // A GE_OK return here is what lets the slider store the new value; a slider that matches
    // neither member is accepted unchanged.
    return GE_OK;
}
