/*
 * Builds one level-select plate as a small layer tree under root. plateLayer carries the state
 * picture chosen from the player's progress, and the level number, stars plate, "new" marker and
 * particle glow hang on it as children. The constructor reads progress through the current level's
 * map, then picks the picture and the grid cell. update eases the hover scale and advances the
 * glow emitter each frame. The destructor deletes the child layers before the layers they hang on.
 */
#include "Source/TD/Screens/LevelPlate.h"

#include "Core/Base/Log.h"
#include "Core/Render/Image.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/ParticlesLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

layer::ImageLayer* ImageLayerOf(const ImageHandle& image, float x, float y)
{
    // Returns a new, unparented layer at (x, y); the caller must hang it in a tree or delete it.
    auto* made = new layer::ImageLayer;
    made->SetImage(image.get(), false);
    made->SetPosition(x, y, 0.0f);
    return made;
}

float WidthOf(const ImageHandle& image)
{
    // A missing image measures 0, so a plate without its picture gets a 0 by 0 rectangle that
    // contains() never hits.
    return image ? static_cast<float>(image->GetWidth()) : 0.0f;
}

float HeightOf(const ImageHandle& image)
{
    return image ? static_cast<float>(image->GetHeight()) : 0.0f;
}

// "episodeVisited" of the profile: how many levels of the episode were seen.
int VisitedCount(PlayerProgress* progress, int episode)
{
    // Without a profile, no level counts as visited, so every unlocked plate gets the "new" mark.
    if (!progress || !progress->profile)
        return 0;
    const tinyxml2::XMLElement* visited = progress->profile->FirstChildElement("episodeVisited");
    // E.g. episode 2 reads the attribute "episode2"; a missing attribute reads as 0.
    const std::string attribute = "episode" + std::to_string(episode);
    return visited ? visited->IntAttribute(attribute.c_str(), 0) : 0;
}

} // namespace

LevelPlate::LevelPlate(int episodeIndex, int levelIndex, file::ImageContainer* document)
    : episode(episodeIndex), level(levelIndex)
{
    TDMap* map = CurrentLevel();
    PlayerProgress* progress = map ? map->progress() : nullptr;
    const int count = map ? map->episodeLevelCount(episode) : 0;
    const int firstOpen = progress ? progress->getFirstUnfinishedLevel(episode) : 0;
    // Levels up to and including the first unfinished one are playable: with first unfinished 4,
    // levels 0 to 4 are unlocked. Without progress, only level 0 is.
    unlocked = level <= firstOpen;
    const LevelResult result = progress ? progress->getLevelResult(episode, level) : LevelResult();
    stars = result.stars;
    // A level counts as completed once it has at least one star.
    completed = stars != 0;

    // 3 or more stars gives super, 1 or 2 complete, 0 stars incomplete when unlocked, otherwise
    // locked.
    const wchar_t* state = completed ? (stars >= 3 ? L"plate/super" : L"plate/complete")
                                     : (unlocked ? L"plate/incomplete" : L"plate/locked");
    if (document) {
        stateImage = LoadLayerImage(document, state);
        starsPlateImage = LoadLayerImage(document, L"stars_plate/plate");
        starImage = LoadLayerImage(document, L"stars_plate/star");
        newImage = LoadLayerImage(document, L"plate/new");
    }
    if (!stateImage)
        GE_LOG(L"Level select: the plate picture '%s' is missing.\n") << state;
    w = static_cast<int>(WidthOf(stateImage));
    h = static_cast<int>(HeightOf(stateImage));
    // The plate is laid out in whole pixels.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    root = new layer::Layer;
    // The picture is offset by half its size, so it is centred on root's origin; root is later
    // placed at the cell's centre.
    plateLayer = ImageLayerOf(stateImage, -fw / 2.0f, -fh / 2.0f);

    if (completed && starsPlateImage) {
        starsPlate = ImageLayerOf(starsPlateImage, 0.0f, 0.0f);
        // At most 3 stars, 27 px apart from 3 px in: x = 3, 30, 57.
        for (int k = 0; k < std::min(stars, 3) && starImage; ++k) {
            layer::ImageLayer* star = ImageLayerOf(starImage, 3.0f + 27.0f * static_cast<float>(k), 4.0f);
            star->SetZ(-1.0f);
            starsPlate->AddChild(star);
            starLayers.push_back(star);
        }
    }

    numberText = new layer::TextLayer(layer::TextLayer::ShareFont(GameFont(L"td/data/fonts/main_42_2")),
                                      std::to_wstring(level + 1));
    numberText->SetAlign(2, 2);
    // plateLayer's origin is the picture's corner, so this puts the number at the picture's
    // centre, moved 3 px back on each axis.
    numberText->SetPosition(fw * 0.5f - 3.0f, fh * 0.5f - 3.0f, 0.0f);
    // Locked plates hide their number.
    numberText->visible = unlocked;
    plateLayer->AddChild(numberText);

    // E.g. level 9: column 9 % 7 = 2 and row 1, so x = 85 + 256 = 341 and y = 260 + 110 = 370.
    x = kLeft + kColumnStep * (level % kPerRow);
    y = kTop + kRowStep * (level / kPerRow);

    // The level to play next glows and shows a green number.
    int active = count - 1;
    // The first level of the episode with no stars is active; if every level has stars, or there
    // is no progress, the last one is. With count 0, active is -1 and no plate matches.
    for (int i = 0; i < count; ++i)
        if (progress && progress->getLevelResult(episode, i).stars == 0) {
            active = i;
            break;
        }
    if (active == level && !completed) {
        activeEmitter = render::ParticleSystem::Instance()->CreateEmitter("active_lvl");
        if (activeEmitter) {
            activeLayer = new layer::ParticlesLayer(activeEmitter, true);
            activeLayer->SetPosition(fw / 2.0f, fh / 2.0f, 0.0f);
            activeEmitter->Start();
            plateLayer->AddChild(activeLayer);
        }
        numberText->color = {0.0f, 1.0f, 0.0f, 1.0f};
    }

    if (starsPlate) {
        // Centred across the picture; the stars plate's bottom edge ends 16 px below the picture's
        // bottom.
        starsPlate->SetPosition((fw - WidthOf(starsPlateImage)) * 0.5f,
                                (fh - HeightOf(starsPlateImage)) + 16.0f, 0.0f);
        plateLayer->AddChild(starsPlate);
    }

    // The mark goes on unlocked levels beyond the visited count: with 3 visited, levels 3 and up
    // (index) are marked.
    if (VisitedCount(progress, episode) < level + 1 && unlocked && newImage) {
        newMarker = ImageLayerOf(newImage, 30.0f, -20.0f);
        newMarker->SetZ(-1.0f);
        plateLayer->AddChild(newMarker);
    }

    root->AddChild(plateLayer);
    // Together with the picture's half-size offset, this makes the picture cover x..x+w and
    // y..y+h, the same rectangle contains() tests.
    root->SetPosition(static_cast<float>(x) + fw * 0.5f, static_cast<float>(y) + fh * 0.5f, 0.0f);
}

LevelPlate::~LevelPlate()
{
    starLayers.clear(); // before the plate they hang on
    // Children come before the layers they hang on, and root comes last.
    layer::Layer* nodes[] = {starsPlate, newMarker, numberText, activeLayer, plateLayer, root};
    for (layer::Layer* node : nodes)
        DeleteLayer(node);
}

void LevelPlate::update(float dt)
{
    // Without hover, the scale shrinks by 1 per second down to 1 (0.1 s from full size). With
    // hover, it grows by 0.5 per second up to 1.1, which takes 0.2 s.
    if (hover == 0)
        scale = std::max(1.0f, scale - dt);
    else
        scale = std::min(1.1f, scale + dt * 0.5f);
    // The root is rescaled only when it differs by more than 0.0002, so a resting plate is not
    // touched each frame.
    if (std::fabs(root->scale.x - scale) > 0.0002f || std::fabs(root->scale.y - scale) > 0.0002f)
        root->SetScale(scale, scale, 1.0f);
    if (activeEmitter)
        activeEmitter->Update(dt);
}
