/*
 * Builds the level select screen from its document, plays the menu music and shows the current
 * episode's title on the root board's layer. It hides the "locked_d"/"unlocked_d" buttons and the
 * skulls, fills in the gem count and the star total, and makes one LevelPlate per level of the
 * episode. Drawing, updates and mouse moves go first to HUDWindow and then to each plate. The
 * title is dropped once a level starts loading. hitTest maps a point to a plate index for the
 * level object.
 */
#include "Source/TD/Screens/HUDLevelSelect.h"

#include "Core/Base/Log.h"
#include "Core/File/ImageContainer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Audio/PlayMusicTrack.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Screens/LevelPlate.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"

#include <algorithm>

namespace {

// Null when there is no root board; the title is then never attached to a layer.
layer::Layer* RootBoardLayer()
{
    GameWindow* board = RootBoard();
    return board ? board->layer : nullptr;
}

} // namespace

HUDLevelSelect::HUDLevelSelect()
{
    // The document lives only through this constructor; the plates are built from it at the end,
    // while it is still open.
    std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(L"td/level_select", L"Level select");
    if (document)
        build(document.get());
    PlayMusicTrack(L"td/data/music/main_menu.ogg");
    font = GameFont(L"td/data/fonts/main_42_3");
    TDMap* map = CurrentLevel();
    PlayerProgress* progress = map ? map->progress() : nullptr;
    episode = map ? map->episode() : 0;
    if (map)
        map->setReturnName(L"levels");

    episodeTitle = new layer::TextLayer(layer::TextLayer::ShareFont(GameFont(L"td/data/fonts/main_80")),
                                        LocalStrings::Instance()->get(L"episode" + std::to_wstring(episode)));
    episodeTitle->SetAlign(2, 2);
    if (const TDFrameEntry* place =
            textAnchors.count(L"episode") ? textAnchors.at(L"episode").get() : nullptr)
        episodeTitle->SetPosition(place->centerX(), place->centerY(), 0.0f);
    else
        GE_LOG(
            L"Level select: the document has no place 'text/episode'; the title stands at the top left.\n");

    for (const wchar_t* hidden : {L"locked_d", L"unlocked_d"})
        if (TDButtonFrame* button = findButton(hidden))
            button->mVisible = false;
    setImageVisible(L"skulls", false);
    setText(L"gems", std::to_wstring(progress ? progress->getGems() : 0));
    // Without a level, count is -1: no plates are made, and max(0, count) keeps the star total at
    // 0. With 12 levels it reads e.g. "20/36".
    const int count = map ? map->episodeLevelCount(episode) : -1;
    const int stars = progress ? progress->getEpisodeStars(episode) : 0;
    setText(L"stars", std::to_wstring(stars) + L"/" + std::to_wstring(3 * std::max(0, count)));

    if (layer::Layer* board = RootBoardLayer())
        board->AddChild(episodeTitle);

    for (int i = 0; i < count; ++i)
        plates.push_back(new LevelPlate(episode, i, document.get()));
    // Only with a profile and at least one level is the episode marked as visited.
    if (progress && count > 0)
        progress->setEpisodeVisited(episode, count);
}

HUDLevelSelect::~HUDLevelSelect()
{
    // The title hangs on the root board's layer rather than on this window, so it has to be taken
    // out before the window goes.
    dropEpisodeTitle();
    plates.clear();
}

void HUDLevelSelect::dropEpisodeTitle()
{
    DeleteLayer(episodeTitle);
    episodeTitle = nullptr;
}

void HUDLevelSelect::draw(render::Graphics* graphics)
{
    HUDWindow::draw(graphics);
    for (LevelPlate* plate : plates)
        (void)plate->root->DrawTree(graphics); // a plate that fails to draw is skipped
}

void HUDLevelSelect::update(float dt)
{
    HUDWindow::update(dt);
    for (LevelPlate* plate : plates)
        plate->update(dt);
    // Once a level loads, the title must not stay over it; a message over the level
    // select leaves it.
    TDMap* map = CurrentLevel();
    // This runs on every update while loading; after the first call the title is already null.
    if (map && map->levelLoading())
        dropEpisodeTitle();
}

void HUDLevelSelect::onMouseMove(int x, int y)
{
    HUDWindow::onMouseMove(x, y);
    for (LevelPlate* plate : plates)
        plate->hover = plate->unlocked && plate->contains(x, y) ? 1 : 0;
}

int HUDLevelSelect::hitTest(int x, int y)
{
    // Plates are checked in level order, so the first one that contains the point wins.
    for (size_t i = 0; i < plates.size(); ++i)
        if (plates[i]->contains(x, y))
            return static_cast<int>(i);
    return -1;
}
