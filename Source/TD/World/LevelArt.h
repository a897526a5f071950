#pragma once
// What a level draws from its art folder: the decoration layers of its layered image,
// the three images that mark build spots ("td/spots") and the spot sprites.
#include "Core/Base/OwnedPointers.h"
#include "Source/TD/World/TDFrameEntry.h"
#include <string>
#include <vector>

namespace render {
class Graphics;
class Render;
} // namespace render

class LevelArt {
public:
    // Spot image kinds by a spot's `type`.
    enum SpotKind { SpotStandard = 0, SpotGold = 1, SpotPremium = 2 };

    // `name` is the level's art folder ("td/data/" + the level's data folder, with or
    // without a trailing '/'): its layered image gives the layer sprites. `renderer`
    // null means the game application's.
    explicit LevelArt(const std::wstring& name, render::Render* renderer = nullptr);
    ~LevelArt();
    LevelArt(const LevelArt&) = delete;
    LevelArt& operator=(const LevelArt&) = delete;

    // The first visible spot sprite whose centre lies within 40 units; null if none.
    TDFrameEntry* spotAt(int x, int y) const;
    // The image of a spot type ("spots/s", "spots/g", "spots/p"); the standard one for
    // other types.
    const ImageHandle& spotImage(int type) const;

    OwnedPointers<TDFrameEntry> mSpotSprites;  // filled by the level's spot loader
    OwnedPointers<TDFrameEntry> mLayerSprites; // bottom layer first
    ImageHandle mSpotImageS;
    ImageHandle mSpotImageG;
    ImageHandle mSpotImageP;
    OwnedPointers<TDFrameEntry> mIcons; // the spots' boost icons

private:
    void loadLayers(const std::wstring& name, render::Render* renderer);
};

// Draws a picture of the level's draw list centred on its transform, under the world view
// (scale, then offset), by the cheapest means that changes the same pixels alike: one
// whose texels are all opaque, drawn at full alpha with alpha blending, goes without
// blending; a large one that is only moved is drawn once for each band of its texture
// that holds any alpha, each clipped to that band (grown by the texels filtering reads
// beside it), so that its clear expanses cost nothing; a smaller one with wide clear
// margins (a tower's frame) is drawn once, clipped to the pixels its texels with alpha
// can reach; one that is clear all over is not drawn. The clip is off again for the
// next draw; the level always draws more after its pictures.
void DrawLevelPicture(render::Graphics* g, const TDFrameEntry& entry, float viewScale,
                      const float viewOffset[2]);

// The layered image of a level art folder: the name without one trailing '/'.
std::wstring LevelArtContainerName(const std::wstring& folder);
