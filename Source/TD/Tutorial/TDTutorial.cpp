/*
 * Runs the scripted tutorial. The constructor reads the XML script into steps. Each step is
 * Waiting, Active or Done, and that state is mirrored in the player's progress. fireEvent moves
 * steps along by event name: it activates a step by running its commands and showing its overlay,
 * and completes a step by running its completion commands and clearing the overlay. The overlay is
 * built from the step's folder in the tutorial image container: a picture where a texture loads,
 * otherwise a centred text. The skip button sets skipPending; confirmSkip then disables the
 * tutorial and undoes every level override the commands set.
 */
#include "Source/TD/Tutorial/TDTutorial.h"

#include "Core/Base/Log.h"
#include "Core/Base/StringEncoding.h"
#include "Core/File/FileManager.h"
#include "Core/File/FileUtils.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Image.h"
#include "Core/Render/Render.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Tutorial/TDTutorialStep.h"
#include "Source/TD/Tutorial/TutorialButton.h"
#include "Source/TD/World/ParamSet.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"

#include <algorithm>
#include <tinyxml2.h>

namespace {

// Null when no level is current; every caller checks before use.
PlayerProgress* Progress()
{
    TDMap* map = CurrentLevel();
    return map ? map->progress() : nullptr;
}

HUD* Hud()
{
    TDMap* map = CurrentLevel();
    return map ? map->hud() : nullptr;
}

// A null or parentless layer is left alone, so clearing twice is harmless.
void Unlink(layer::Layer* layer)
{
    if (layer && layer->parent)
        layer->parent->RemoveChild(layer);
}

} // namespace

TDTutorial::TDTutorial()
{
    images.reset(file::FileManager::Instance()->OpenImageContainer(kImagesPath));
    if (!images)
        GE_LOG(L"Tutorial images '%s' could not be opened: the overlays show no pictures.\n") << kImagesPath;
    PlayerProgress* progress = Progress();
    // With no current level there is no progress to ask, and the tutorial starts active.
    active = !progress || progress->isTutorialAvailable() ? 1 : 0;
    (void)readScript(file::ReadUtf8TextFile(kScriptPath)); // a bad script is logged and gives no steps
    // The image container is opened above, before readScript, because steps are read with it; the
    // roots must exist before buildSkipButton and showOverlay use them.
    imageRoot = std::make_unique<layer::Layer>();
    textRoot = std::make_unique<layer::Layer>();
    resetSteps();
    buildSkipButton();
    // At exit the application (and with it the level, which hands back the overlay's
    // and the skip button's textures and fonts) must go before the tutorial: left to
    // the creation order, the tutorial could free its button after the renderer and
    // the resources it was made from were gone.
    if (framework::GameApplication* application = framework::GetGameApplication())
        base::AddDestroyOrder(application, this);
}

TDTutorial::~TDTutorial()
{
    // Off the board before the parts go.
    clearOverlay();
}

bool TDTutorial::readScript(const std::string& text)
{
    // Cleared first, so every failure below leaves the tutorial with no steps.
    steps.clear();
    if (text.empty()) {
        GE_LOG(L"Tutorial script '%s' is missing or empty: the tutorial has no steps.\n") << kScriptPath;
        return false;
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
        GE_LOG(L"Tutorial script '%s' is damaged (%s): the tutorial has no steps.\n")
            << kScriptPath << XmlErrorText(document);
        return false;
    }
    const tinyxml2::XMLElement* root = document.FirstChildElement("tutorial");
    if (!root) {
        GE_LOG(L"Tutorial script '%s' has no 'tutorial' element: the tutorial has no steps.\n")
            << kScriptPath;
        return false;
    }
    PlayerProgress* progress = Progress();
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("step"); element;
         element = element->NextSiblingElement("step")) {
        // A step element that TDTutorialStep::read rejects is skipped; the script still counts as
        // read, even with zero steps.
        if (TDTutorialStep* step = TDTutorialStep::read(element, images.get(), progress))
            steps.push_back(step);
    }
    return true;
}

int TDTutorial::storedState(TDTutorialStep* step)
{
    // The stored state replaces the cached one; without progress the cached state stands.
    if (PlayerProgress* progress = Progress())
        step->state = progress->getTutorialStepState(step->id);
    return step->state;
}

void TDTutorial::storeState(TDTutorialStep* step, int state)
{
    step->state = state;
    if (PlayerProgress* progress = Progress())
        progress->setTutorialStepState(step->id, state);
}

void TDTutorial::fireEvent(const std::wstring& name)
{
    // Events are remembered even while inactive; once kEventMemory are held, the oldest is
    // dropped.
    if (events.size() >= kEventMemory)
        events.erase(events.begin());
    events.push_back(name);
    if (!active)
        return;
    TDMap* map = CurrentLevel();
    const int episode = map ? map->episode() : 0;
    const int level = map ? map->level() : 0;
    bool completed = false;
    // One event can activate some steps and complete others in the same pass. A completion clears
    // any overlay shown earlier in the pass, so a step activated before a completing step in list
    // order loses its overlay there.
    std::vector<const TDTutorialStep*> activatedNow;
    for (TDTutorialStep* step : steps) {
        const int state = storedState(step);
        if (state == TDTutorialStep::Done || !step->conditionHolds(episode, level))
            continue;
        // The state is read before either branch, so a step activated by this event cannot also
        // complete on it in this pass.
        if (state == TDTutorialStep::Waiting && name == step->activate) {
            storeState(step, TDTutorialStep::Active);
            runCommands(step->commands);
            showOverlay(step);
            activatedNow.push_back(step);
        } else if (state == TDTutorialStep::Active && name == step->complete) {
            storeState(step, TDTutorialStep::Done);
            runCommands(step->completion);
            clearOverlay();
            completed = true;
        }
    }
    if (!completed)
        return;
    // A step that holds the player to a spot keeps its hint and the skip button: a
    // step that began with this very event waits behind it, or the player would stand
    // held to the spot unexplained, with no way to skip.
    for (TDTutorialStep* step : steps) {
        if (storedState(step) != TDTutorialStep::Active || !step->conditionHolds(episode, level))
            continue;
        // "spot" with a value of 0 or more holds the player to a spot; -1, as disable and
        // resetSteps pass, frees it.
        const bool holdsSpot =
            std::any_of(step->commands.begin(), step->commands.end(),
                        [](const TDTutorialCommand& c) { return c.name == L"spot" && c.value >= 0; });
        const bool isNew = std::find(activatedNow.begin(), activatedNow.end(), step) != activatedNow.end();
        if (holdsSpot && !isNew) {
            showOverlay(step);
            // Only the first such step in list order gets its overlay back.
            return;
        }
    }
}

void TDTutorial::runCommands(const std::vector<TDTutorialCommand>& commands)
{
    TDMap* map = CurrentLevel();
    HUD* hud = Hud();
    PlayerProgress* progress = Progress();
    // Commands run in script order. An unknown name is ignored, and a command whose map, HUD or
    // progress is missing does nothing.
    for (const TDTutorialCommand& command : commands) {
        const std::wstring& name = command.name;
        const int value = command.value;
        if (name == L"pause") {
            if (!map)
                continue;
            // 0 resumes at speed 1 and 1 stops the game; any other value leaves the speed but
            // still refreshes the buttons.
            if (value == 0)
                map->setSpeed(1.0f);
            else if (value == 1)
                map->setSpeed(0.0f);
            map->updateSpeedButtons();
        } else if (name == L"dropChanceOverride") {
            // Stored in progress as well as on the map, so the override is still known after the
            // level is gone.
            if (progress)
                progress->setTutorialParam(L"dropChanceOverride", value);
            if (map)
                map->setDropChanceOverride(static_cast<float>(value));
        } else if (name == L"blockShop") {
            if (hud)
                hud->shopBlock = value;
        } else if (name == L"blockUI") {
            if (hud)
                hud->uiBlock = value;
        } else if (name == L"addGems") {
            if (map && map->stats())
                map->stats()->addGems(value);
        } else if (name == L"addMoney") {
            if (map && map->stats())
                map->stats()->addMoney(value);
        } else if (name == L"spot") {
            if (map)
                map->setAllowedSpot(value);
        } else if (name == L"resetSpell") {
            if (hud)
                hud->resetSpellButtons();
        } else if (name == L"completeStep") {
            // Only progress is written. The step's cached state catches up on the next
            // storedState, which fireEvent calls for every step.
            if (progress)
                progress->setTutorialStepState(value, TDTutorialStep::Done);
        }
    }
}

void TDTutorial::loadProgress()
{
    PlayerProgress* progress = Progress();
    // Without progress, neither active nor the steps change.
    if (!progress)
        return;
    active = progress->isTutorialAvailable() ? 1 : 0;
    for (TDTutorialStep* step : steps)
        step->state = progress->getTutorialStepState(step->id);
}

void TDTutorial::disable()
{
    // Cleared first, so events fired during the rest of the call change no step.
    active = 0;
    clearOverlay();
    PlayerProgress* progress = Progress();
    if (TDMap* map = CurrentLevel()) {
        map->setDropChanceOverride(0.0f);
        map->setAllowedSpot(-1);
    }
    if (progress)
        progress->setTutorialParam(L"dropChanceOverride", 0);
    if (HUD* hud = Hud()) {
        hud->shopBlock = 0;
        hud->uiBlock = 0;
    }
    if (progress)
        progress->setTutorialAvailable();
}

void TDTutorial::resetSteps()
{
    PlayerProgress* progress = Progress();
    if (progress) {
        auto done = [&](int id) { return progress->getTutorialStepState(id) == TDTutorialStep::Done; };
        auto reset = [&](int id) { progress->setTutorialStepState(id, TDTutorialStep::Waiting); };
        // Steps reset in pairs. If step 1 is not Done, steps 0 and 1 both go back to Waiting; the
        // same holds for step 4 with step 3. Step 51 not Done resets itself and also step 5 unless
        // 5 is Done. Example: 3 Done, 4 Waiting gives 3 and 4 Waiting; 1 Done leaves 0 and 1 as
        // stored.
        if (!done(1)) {
            reset(0);
            reset(1);
        }
        if (!done(2))
            reset(2);
        if (!done(4)) {
            reset(4);
            reset(3);
        }
        if (!done(51)) {
            if (!done(5))
                reset(5);
            reset(51);
        }
        for (int id : {6, 7, 8})
            if (!done(id))
                reset(id);
        // The cached states follow the rewritten progress; the level overrides below are cleared
        // even without progress.
        for (TDTutorialStep* step : steps)
            step->state = progress->getTutorialStepState(step->id);
    }
    if (TDMap* map = CurrentLevel()) {
        map->setDropChanceOverride(0.0f);
        map->setAllowedSpot(-1);
    }
    if (HUD* hud = Hud()) {
        hud->shopBlock = 0;
        hud->uiBlock = 0;
    }
}

void ResetTutorialSteps()
{
    TDTutorial::Instance()->resetSteps();
}

// -- overlay ------------------------------------------------------------------------------

void TDTutorial::buildSkipButton()
{
    skipButton.reset(TutorialButton::create(this));
}

void TDTutorial::showOverlay(TDTutorialStep* step)
{
    // Any earlier overlay goes first, so only one step's overlay is on the board.
    clearOverlay();
    TDMap* map = CurrentLevel();
    if (map) {
        map->resetView();
    }
    GameWindow* board = RootBoard();
    layer::Layer* parent = board ? board->layer : nullptr;
    // Without a root board the layers are marked visible below but attached to nothing.
    if (parent) {
        parent->AddChild(imageRoot.get());
        parent->AddChild(textRoot.get());
        if (skipButton)
            parent->AddChild(skipButton.get());
    }
    imageRoot->visible = true;
    textRoot->visible = true;
    if (skipButton) {
        skipButton->visible = true;
        skipButtonShown = 1;
    }
    visible = 1;

    if (!images)
        return;
    std::vector<std::wstring> names;
    // Every layer under the step's folder becomes one overlay item, a picture or a text.
    images->ListLayers(step->folder + L"/", true, names, false);
    render::Render* renderer = GameRenderer();
    for (const std::wstring& name : names) {
        const base::ImageInfo* info = images->FindLayer(name);
        if (!info)
            continue;
        render::Image* texture = nullptr;
        if (renderer && images->HasImageFile(name) &&
            renderer->LoadTexture(name, images.get(), &texture) == GE_OK && texture) {
            auto* picture = new layer::ImageLayer;
            picture->SetImage(texture, true);
            picture->SetPosition(info->x, info->y, 0.0f);
            overlayImages.push_back(picture);
            imageRoot->AddChild(picture);
            continue;
        }
        // A texture left by a failed load is freed before the place falls back to a text.
        delete texture;
        layer::TextLayer::FontHandle font;
        if (board)
            font = layer::TextLayer::ShareFont(board->mFonts[0]);
        // Texts are keyed by the full layer name; a place with no entry gets an empty label.
        const auto text = step->texts.find(name);
        // Wrapped to the place's width, so a long text stays inside its panel.
        auto* label = new layer::TextLayer(font, text == step->texts.end() ? std::wstring() : text->second,
                                           0.0f, 1, true, info->width);
        label->SetAlign(2, 2);
        // Placed at the centre of the layer's rectangle: x 100 with width 200 gives 200.
        label->SetPosition(info->x + info->width * 0.5f, info->y + info->height * 0.5f, 0.0f);
        overlayTexts.push_back(label);
        textRoot->AddChild(label);
    }
}

void TDTutorial::clearOverlay()
{
    // A layer takes itself off its parent as it goes.
    overlayTexts.clear();
    overlayImages.clear();
    // The roots and the button are unlinked but kept, so the next showOverlay reuses them.
    Unlink(imageRoot.get());
    Unlink(textRoot.get());
    Unlink(skipButton.get());
    skipButtonShown = 0;
    visible = 0;
}

void TDTutorial::releaseGraphics()
{
    clearOverlay();
    // showOverlay still works afterwards without a button, since every use of skipButton checks it
    // first.
    skipButton.reset();
}

void TDTutorial::hideLayers()
{
    // Only visibility changes: the layers stay attached and the tutorial's own visible flag is
    // untouched; showLayers undoes it.
    for (layer::Layer* layer :
         {imageRoot.get(), textRoot.get(), static_cast<layer::Layer*>(skipButton.get())})
        if (layer)
            layer->visible = false;
}

void TDTutorial::showLayers()
{
    for (layer::Layer* layer :
         {imageRoot.get(), textRoot.get(), static_cast<layer::Layer*>(skipButton.get())})
        if (layer)
            layer->visible = true;
}

bool TDTutorial::skipButtonHit(int x, int y) const
{
    // A hidden button is never hit.
    return skipButton && skipButton->visible &&
           skipButton->contains(static_cast<float>(x), static_cast<float>(y));
}

void TDTutorial::onMouseMove(int x, int y)
{
    if (!visible || !active || !skipButton)
        return;
    skipButton->hovered = skipButtonHit(x, y);
}

bool TDTutorial::onRelease(int x, int y)
{
    if (!visible || !active || !skipButton)
        return false;
    const int wasPending = skipPending;
    skipButton->onClick(x, y);
    // True only when this click turned skipPending on; a click while a skip is already pending
    // gives false.
    return skipPending && !wasPending;
}

void TDTutorial::updateSkipButton(float dt)
{
    if (skipButton)
        skipButton->update(dt);
}

void TDTutorial::openSkipConfirmation()
{
    if (HUD* hud = Hud()) {
        hud->showTutorialCancelDialog();
        return;
    }
    // Without a HUD nobody could answer: the skip is taken at once rather than leaving
    // the overlay without input.
    confirmSkip();
}

void TDTutorial::confirmSkip()
{
    // Pending is cleared before disable tears down the overlay and the overrides.
    skipPending = 0;
    disable();
}

void TDTutorial::cancelSkip()
{
    skipPending = 0;
    // Only the flag comes back; the layers keep whatever visibility they had.
    visible = 1;
}
