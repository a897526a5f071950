#include "Source/TD/World/LevelArt.h"

#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/File/FileManager.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/ResourceTexture.h"
#include "Core/Render/Texture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

void DrawCentred(render::Graphics* g, render::Image* image, const math::Transform2D& t, bool mirrored)
{
    auto request = g->DrawImage(image);
    request.SetAlign(2, 2);
    request->flipX = mirrored ? 1 : 0;
    render::DrawTransform2DParam<render::DrawImageParam> placed(std::move(request), t);
}

// A band of coverage cells: columns [c0, c1), rows [r0, r1).
struct Band {
    u32 c0, c1, r0, r1;
};

// Runs of covered cells row by row; a run that repeats the run above it lengthens its band.
std::vector<Band> CoveredBands(const std::vector<u8>& cells, u32 columns)
{
    std::vector<Band> bands;
    std::vector<Band> open;
    const u32 rows = columns ? static_cast<u32>(cells.size() / columns) : 0;
    for (u32 r = 0; r < rows; ++r) {
        std::vector<Band> next;
        const u8* row = cells.data() + size_t(r) * columns;
        for (u32 c = 0; c < columns;) {
            if (!row[c]) {
                ++c;
                continue;
            }
            const u32 c0 = c;
            while (c < columns && row[c])
                ++c;
            auto above = std::find_if(open.begin(), open.end(),
                                      [&](const Band& b) { return b.c0 == c0 && b.c1 == c; });
            if (above != open.end()) {
                above->r1 = r + 1;
                next.push_back(*above);
                open.erase(above);
            } else {
                next.push_back(Band{c0, c, r, r + 1});
            }
        }
        bands.insert(bands.end(), open.begin(), open.end());
        open = std::move(next);
    }
    bands.insert(bands.end(), open.begin(), open.end());
    return bands;
}

// Draws the picture changing only the pixels of [left, right) x [top, bottom); the clip
// stays on for the caller to end once its last piece is drawn.
void DrawInside(render::Graphics* g, render::Image* image, const math::Transform2D& t, bool mirrored,
                float left, float top, float right, float bottom)
{
    g->state.scissorEnabled = 1;
    g->state.scissorRect[0] = left;
    g->state.scissorRect[1] = top;
    g->state.scissorRect[2] = right - left;
    g->state.scissorRect[3] = bottom - top;
    g->dirty = 1;
    DrawCentred(g, image, t, mirrored);
}

// Clear margins that save at least this many texels are clipped off: a clip costs the
// draw a change of state, which a few thousand pixels pay for.
constexpr u32 kTrimFrom = 2048;

// Draws a picture clipped to the pixels that can show its texels with some alpha (and a
// texel round them: filtering reads the texel beside the one a pixel falls on). A clip
// changes no pixel it keeps, where a smaller quad would interpolate its texture
// coordinates anew. True when it drew (or had nothing to draw); false when the margins
// are too small to pay for the clip.
bool DrawClipped(render::Graphics* g, render::Image* image, render::Texture* texture,
                 const TDFrameEntry& entry, float viewScale, const float viewOffset[2])
{
    const render::Texture::AlphaBounds ink = texture->GetAlphaBounds();
    // All clear: nothing to change.
    if (ink.x1 <= ink.x0 || ink.y1 <= ink.y0)
        return true;
    const u32 tw = texture->GetWidth(), th = texture->GetHeight();
    const u32 x0 = ink.x0 ? ink.x0 - 1 : 0, y0 = ink.y0 ? ink.y0 - 1 : 0;
    const u32 x1 = std::min(tw, ink.x1 + 1), y1 = std::min(th, ink.y1 + 1);
    if (u64(tw) * th - u64(x1 - x0) * (y1 - y0) < kTrimFrom)
        return false;
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    // The part's corners in the picture centred on the origin; a mirrored picture shows
    // it at the mirrored place.
    const float left =
        entry.mMirrored ? w * 0.5f - static_cast<float>(x1) : static_cast<float>(x0) - w * 0.5f;
    const float right = left + static_cast<float>(x1 - x0);
    const float top = static_cast<float>(y0) - h * 0.5f;
    const float bottom = top + static_cast<float>(y1 - y0);
    math::Transform2D t = entry.mTransform;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const auto& [cx, cy] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}}) {
        float x = cx, y = cy;
        t.TransformPoint(&x, &y);
        x = x * viewScale + viewOffset[0];
        y = y * viewScale + viewOffset[1];
        lo[0] = std::min(lo[0], x);
        lo[1] = std::min(lo[1], y);
        hi[0] = std::max(hi[0], x);
        hi[1] = std::max(hi[1], y);
    }
    // Whole pixels, one more each way: a pixel left out has its centre outside the part.
    const float clipLeft = std::max(0.0f, std::floor(lo[0]) - 1.0f);
    const float clipTop = std::max(0.0f, std::floor(lo[1]) - 1.0f);
    const float clipRight = std::ceil(hi[0]) + 1.0f, clipBottom = std::ceil(hi[1]) + 1.0f;
    if (clipRight <= clipLeft || clipBottom <= clipTop)
        return true;
    DrawInside(g, image, entry.mTransform, entry.mMirrored, clipLeft, clipTop, clipRight, clipBottom);
    g->state.scissorEnabled = 0;
    g->dirty = 1;
    return true;
}

} // namespace

void DrawLevelPicture(render::Graphics* g, const TDFrameEntry& entry, float viewScale,
                      const float viewOffset[2])
{
    render::Image* image = entry.mImage.get();
    render::Texture* texture = image ? image->GetTexture() : nullptr;
    if (!g || !image)
        return;
    const resource::ResourceTexture* resource = image->GetResource();
    const bool whole = texture && !(resource && resource->inAtlas) &&
                       static_cast<u32>(image->GetWidth()) == texture->GetWidth() &&
                       static_cast<u32>(image->GetHeight()) == texture->GetHeight();
    const bool blended = g->state.blendMode == 1 && !entry.mShader;
    if (whole && blended && entry.mColor.w >= 1.0f && texture->IsOpaque()) {
        (void)g->SetBlendMode(0); // stores only
        DrawCentred(g, image, entry.mTransform, entry.mMirrored);
        (void)g->SetBlendMode(1); // stores only
        return;
    }
    static const std::vector<u8> kUnmeasured;
    const std::vector<u8>& cells = whole ? texture->GetCoverage() : kUnmeasured;
    const math::Transform2D& t = entry.mTransform;
    // A smaller picture with wide clear margins is drawn clipped to what lies within them.
    if (whole && cells.empty() && !entry.mShader && g->state.blendMode != 0 && !g->state.scissorEnabled &&
        DrawClipped(g, image, texture, entry, viewScale, viewOffset))
        return;
    // Texels of no alpha change no pixel under alpha or additive blending; another
    // shader, a turned picture or a clip of the caller's own keep the plain draw.
    if (cells.empty() || entry.mShader || g->state.blendMode == 0 || t.IsRotated() || t.IsMatrixMode() ||
        entry.mMirrored || g->state.scissorEnabled) {
        DrawCentred(g, image, t, entry.mMirrored);
        return;
    }
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    const u32 cell = render::Texture::kCoverCell;
    const u32 columns = (texture->GetWidth() + cell - 1) / cell;
    const u32 rows = static_cast<u32>(cells.size() / columns);
    // Grown by a cell all round: filtering reads a texel beside the one a pixel falls
    // on, so a pixel of a cell left out reads nothing but clear texels.
    std::vector<u8> grown(cells.size(), 0);
    for (u32 r = 0; r < rows; ++r)
        for (u32 c = 0; c < columns; ++c)
            if (cells[size_t(r) * columns + c])
                for (u32 y = r ? r - 1 : 0; y <= std::min(rows - 1, r + 1); ++y)
                    for (u32 x = c ? c - 1 : 0; x <= std::min(columns - 1, c + 1); ++x)
                        grown[size_t(y) * columns + x] = 1;
    // Screen lines of cell borders, whole pixels: bands that meet share theirs, so
    // that no pixel is drawn twice; the picture's own edges get a margin of pixels
    // past its quad, which meets no other band.
    math::Transform2D placed = t;
    auto border = [&](u32 index, u32 count, float size, bool across) {
        float x = across ? std::min(size, static_cast<float>(index * cell)) - size * 0.5f : 0.0f;
        float y = across ? 0.0f : std::min(size, static_cast<float>(index * cell)) - size * 0.5f;
        placed.TransformPoint(&x, &y);
        const float at = across ? x * viewScale + viewOffset[0] : y * viewScale + viewOffset[1];
        const float margin = index == 0 ? -4.0f : index == count ? 4.0f : 0.0f;
        return std::floor(at + 0.5f) + margin;
    };
    for (const Band& band : CoveredBands(grown, columns)) {
        const float x0 = border(band.c0, columns, w, true), x1 = border(band.c1, columns, w, true);
        const float y0 = border(band.r0, rows, h, false), y1 = border(band.r1, rows, h, false);
        const float left = std::max(0.0f, std::min(x0, x1)), right = std::max(x0, x1);
        const float top = std::max(0.0f, std::min(y0, y1)), bottom = std::max(y0, y1);
        // A band wholly above or left of the screen has no pixel to change.
        if (right <= left || bottom <= top)
            continue;
        DrawInside(g, image, t, false, left, top, right, bottom);
    }
    g->state.scissorEnabled = 0;
    g->dirty = 1;
}

std::wstring LevelArtContainerName(const std::wstring& folder)
{
    if (!folder.empty() && folder.back() == L'/')
        return folder.substr(0, folder.size() - 1);
    return folder;
}

LevelArt::LevelArt(const std::wstring& name, render::Render* renderer)
{
    if (!renderer)
        renderer = GameRenderer();
    std::unique_ptr<file::ImageContainer> spots(
        file::FileManager::Instance()->OpenImageContainer(L"td/spots"));
    if (spots) {
        mSpotImageS = LoadImageHandle(renderer, L"spots/s", spots.get());
        mSpotImageG = LoadImageHandle(renderer, L"spots/g", spots.get());
        mSpotImageP = LoadImageHandle(renderer, L"spots/p", spots.get());
    } else {
        GE_LOG(L"Spot images 'td/spots' could not be opened.\n");
    }
    loadLayers(name, renderer);
}

LevelArt::~LevelArt() = default;

void LevelArt::loadLayers(const std::wstring& name, render::Render* renderer)
{
    const std::wstring containerName = LevelArtContainerName(name);
    std::unique_ptr<file::ImageContainer> container(
        file::FileManager::Instance()->OpenImageContainer(containerName));
    if (!container) {
        GE_LOG(L"Level art '%s' could not be opened.\n") << containerName;
        return;
    }
    const i32 count = container->GetLayerCount();
    // Each layer is a texture of its own: tens of thousands would hold the level's start
    // for a minute. No level is drawn in more than a few dozen.
    constexpr i32 kMostLayers = 1024;
    if (count > kMostLayers) {
        GE_LOG(
            L"Level art '%s' has %d layers, more than the %d a level draws; none is drawn, and the level is "
            L"black.\n")
            << containerName << static_cast<int>(count) << static_cast<int>(kMostLayers);
        return;
    }
    double covered = 0.0;
    for (i32 i = 0; i < count; ++i) {
        const base::ImageInfo* layer = container->GetLayer(i);
        if (!layer)
            continue;
        covered += std::max(0.0, static_cast<double>(layer->width)) *
                   std::max(0.0, static_cast<double>(layer->height));
        auto* entry = new TDFrameEntry;
        entry->mVisible = true;
        entry->mName = layer->name;
        entry->mX = layer->x;
        entry->mY = layer->y;
        entry->mWidth = layer->width;
        entry->mHeight = layer->height;
        entry->mImage = LoadImageHandle(renderer, layer->name, container.get());
        entry->mDepth = layer->y + layer->height;
        entry->mOrder = static_cast<int>(layer->index);
        entry->mColor.w = static_cast<float>(layer->opacity) / 255.0f;
        mLayerSprites.push_back(entry);
    }
    // Art that covers less than half the screen leaves a level mostly black: a player
    // would take it for a fault of the game, not of the file.
    constexpr double kScreen = 1024.0 * 768.0;
    if (covered < kScreen / 2)
        GE_LOG(L"Level art '%s': its %d layers cover at most %d%% of the screen; the rest of the level is "
               L"black.\n")
            << containerName << static_cast<int>(count) << static_cast<int>(covered * 100.0 / kScreen);
    // Painter's order: the document's stacking index, bottom first (a layered document
    // lists its layers from the top down).
    mLayerSprites.stableSort(
        [](const TDFrameEntry* a, const TDFrameEntry* b) { return a->mOrder < b->mOrder; });
}

TDFrameEntry* LevelArt::spotAt(int x, int y) const
{
    for (TDFrameEntry* sprite : mSpotSprites) {
        if (!sprite->mVisible)
            continue;
        const double dx = static_cast<double>(sprite->centerX()) - x;
        const double dy = static_cast<double>(sprite->centerY()) - y;
        if (dx * dx + dy * dy <= 40.0 * 40.0)
            return sprite;
    }
    return nullptr;
}

const ImageHandle& LevelArt::spotImage(int type) const
{
    switch (type) {
    case SpotGold:
        return mSpotImageG;
    case SpotPremium:
        return mSpotImageP;
    default:
        return mSpotImageS;
    }
}
