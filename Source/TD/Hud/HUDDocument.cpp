/*
 * Free helpers the screens share. Some reach the running game's root board through
 * Game::sInstance, and through it the level and the preloaded fonts. Others turn the layers of a
 * layered document into textures, image layers and frames. Each lookup tolerates a missing game,
 * document or layer by returning an empty handle, null or zero, so a screen can still be built
 * outside a running game. Pictures go through LoadLayerImage, which checks that the layer exists
 * before asking the renderer.
 */
#include "Source/TD/Hud/HUDDocument.h"

#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/File/FileManager.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Point4.h"
#include "Core/Render/Render.h"
#include "Core/Render/ResourceTexture.h"
#include "Framework/Layer/ImageLayer.h"
#include "Source/TD/Hud/HUDButton.h"
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/World/TDMap.h"

#include <cmath>

GameWindow* RootBoard()
{
    return Game::sInstance ? Game::sInstance->mGameWindow : nullptr;
}

// The path must match an entry of kFontPaths exactly; its index picks the font the board loaded,
// and an unknown path gives an empty handle rather than a new load.
FontHandle GameFont(const wchar_t* path)
{
    const GameWindow* board = RootBoard();
    if (!board)
        return FontHandle();
    const std::wstring wanted = path;
    for (int i = 0; i < GameWindow::kFontCount; ++i)
        if (wanted == GameWindow::kFontPaths[i])
            return board->mFonts[i];
    return FontHandle();
}

TDMap* CurrentLevel()
{
    const GameWindow* board = RootBoard();
    return board ? board->mMap : nullptr;
}

void ViewCentre(float* x, float* y)
{
    *x = *y = 0.0f;
    // The centre is left plus half the width; e.g. a view rectangle (100, 50, 800, 600) gives
    // (500, 350).
    if (const TDMap* map = CurrentLevel()) {
        *x = map->visibleRect()[0] + map->visibleRect()[2] * 0.5f;
        *y = map->visibleRect()[1] + map->visibleRect()[3] * 0.5f;
    }
}

void ViewHalfSize(float* x, float* y)
{
    *x = *y = 0.0f;
    if (const TDMap* map = CurrentLevel()) {
        *x = map->visibleRect()[2] * 0.5f;
        *y = map->visibleRect()[3] * 0.5f;
    }
}

// The caller owns the document; decodeAhead is set before any picture is asked for, so it applies
// to every later load.
std::unique_ptr<file::ImageContainer> OpenScreenDocument(const std::wstring& path, const wchar_t* user)
{
    std::unique_ptr<file::ImageContainer> document(file::FileManager::Instance()->OpenImageContainer(path));
    if (!document)
        GE_LOG(L"%s: the screen document '%s' could not be opened.\n") << user << path;
    else
        document->decodeAhead = true; // the screen shows its pictures as soon as it is built
    return document;
}

ImageHandle LoadLayerImage(file::ImageContainer* document, const std::wstring& layerName)
{
    if (!document || !document->FindLayer(layerName))
        return nullptr;
    return LoadImageHandle(GameRenderer(), layerName, document, nullptr);
}

std::vector<ImageHandle> LoadDocumentPictures(const std::wstring& path, const wchar_t* user)
{
    std::vector<ImageHandle> pictures;
    const std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(path, user);
    if (!document)
        return pictures;
    std::vector<std::wstring> layers;
    document->ListLayers(L"", true, layers, false);
    // compare(0, 5, ...) is zero only for names starting with "text/", so those anchor layers are
    // skipped; shorter names compare unequal and are loaded.
    for (const std::wstring& layer : layers)
        if (layer.compare(0, 5, L"text/") != 0)
            if (ImageHandle picture = LoadLayerImage(document.get(), layer))
                pictures.push_back(std::move(picture));
    return pictures;
}

void SetImageLayerFromDocument(layer::ImageLayer* imageLayer, file::ImageContainer* document,
                               const math::Point3& origin, const std::wstring& layerName)
{
    // `image` stays null when the layer is missing, there is no renderer, or the texture load
    // fails.
    const base::ImageInfo* info = document ? document->FindLayer(layerName) : nullptr;
    render::Image* image = nullptr;
    if (info) {
        render::Render* renderer = GameRenderer();
        if (renderer && renderer->LoadTexture(layerName, document, &image, nullptr) != GE_OK)
            image = nullptr;
        // The document may go before the picture does.
        if (image && image->GetResource())
            image->GetResource()->container = nullptr;
    }
    // SetImage runs even with a null image, so the layer does not keep a picture from an earlier
    // call.
    imageLayer->SetImage(image, true);
    if (info)
        imageLayer->SetPosition(info->x - origin.x, info->y - origin.y, 0.0f);
}

// The caller owns the returned frame; a frame is still returned when its picture fails to load,
// with mImage empty.
TDFrameEntry* MakeFrameFromLayer(file::ImageContainer* document, const std::wstring& layerName)
{
    const base::ImageInfo* info = document ? document->FindLayer(layerName) : nullptr;
    if (!info) {
        GE_LOG(L"Screen document: the layer '%s' is missing.\n") << layerName;
        return nullptr;
    }
    auto* frame = new TDFrameEntry;
    frame->mX = info->x;
    frame->mY = info->y;
    frame->mWidth = info->width;
    frame->mHeight = info->height;
    frame->mVisible = true;
    frame->mName = layerName;
    // mOrder takes the layer's index in the document.
    frame->mOrder = static_cast<int>(info->index);
    frame->mImage = LoadLayerImage(document, layerName);
    return frame;
}

void DeleteLayer(layer::Layer* node)
{
    if (!node)
        return;
    // The node is detached first so its parent keeps no pointer to the deleted child.
    if (node->parent)
        node->parent->RemoveChild(node);
    delete node;
}

float ImageWidth(const layer::ImageLayer* image)
{
    return image && image->GetImage() ? static_cast<float>(image->GetImage()->GetWidth()) : 0.0f;
}

float ImageHeight(const layer::ImageLayer* image)
{
    return image && image->GetImage() ? static_cast<float>(image->GetImage()->GetHeight()) : 0.0f;
}

math::Point4 ColorFromArgb(unsigned argb)
{
    // Each channel is one byte scaled to 0..1; e.g. 0x80FF0000 gives r 1, g 0, b 0 and a 128/255,
    // about 0.502.
    auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
    return math::Point4{channel(16), channel(8), channel(0), channel(24)};
}

math::Transform2D ScaledAt(float s, float x, float y)
{
    math::Transform2D transform;
    transform.Scale(s, s);
    transform.Translate(x, y);
    return transform;
}
