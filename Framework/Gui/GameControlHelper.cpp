/*
 * Builds a control's layer tree from images stored in an image container and hangs the layers
 * under the owner widget's layer. Open must succeed first: it records the container, owner widget,
 * hit listener and root layer that every later call uses. The Named calls load an entry as an
 * image layer, move it into the root layer's space and then append it (AddLayer) or prepend it
 * (InsertLayer) among the root's children. Each non-null layer passed to AddLayer or InsertLayer
 * is recorded in adoptedLayers and deleted with the helper unless Disown takes it back first.
 */
#include "Framework/Gui/GameControlHelper.h"
#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/File/FileManager.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Image.h"
#include "Core/Render/ResourceTexture.h"
#include "Core/Resource/ResourceManager.h"
#include "Framework/GameApplication.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/Layer.h"
#include "Framework/Widget/TrapHitTestListener.h"
#include "Framework/Widget/Widget.h"
#include <algorithm>
#include <cmath>

namespace gui {

GameControlHelper::GameControlHelper() = default;

GameControlHelper::~GameControlHelper()
{
    // Each adopted layer is detached from whatever parent it has before it is deleted, so that
    // parent's child list does not keep the pointer.
    for (layer::Layer* child : adoptedLayers) {
        if (child->parent)
            child->parent->RemoveChild(child);
        delete child;
    }
    adoptedLayers.clear();
}

GEResultEnum GameControlHelper::Open(const std::wstring& containerName, widget::Widget* owner,
                                     layer::HitTestListener* listener)
{
    file::ImageContainer* opened = file::FileManager::Instance()->OpenImageContainer(containerName);
    if (!opened)
        return GE_FAIL;
    // A second Open replaces the earlier container.
    container.reset(opened);
    ownerWidget = owner;
    hitListener = listener;
    // With no owner there is no root layer, and AddLayer and InsertLayer then log and fail.
    rootLayer = owner ? owner->layer : nullptr;
    containerOpen = true;
    return GE_OK;
}

GEResultEnum GameControlHelper::LoadLayer(const std::wstring& entryName, layer::Rect* rectOut,
                                          layer::ImageLayer** layerOut)
{
    // The helper's own renderer is preferred; otherwise the application's renderer is used, and if
    // neither exists the call logs and fails without creating anything.
    render::Render* images = renderer;
    if (!images) {
        framework::GameApplication* app = framework::GetGameApplication();
        images = app ? app->render.get() : nullptr;
    }
    if (!images) {
        GE_LOG(L"Cannot load control image '%s': there is no renderer.\n") << entryName;
        return GE_FAIL;
    }
    base::ImageInfo info;
    layer::ImageLayer* made = nullptr;
    // Any non-GE_OK result from layer creation is passed back unchanged.
    if (GEResultEnum result =
            layer::ImageLayer::CreateFromTexture(images, entryName, container.get(), &made, &info))
        return result;
    if (!made)
        return GE_FAIL;
    // Every loaded layer reports hits to the listener given to Open.
    made->hitListener = hitListener;
    // The rectangle is the image's recorded position and size from the container, e.g. x 40, y 12,
    // width 64, height 32.
    if (rectOut)
        *rectOut = layer::Rect{info.x, info.y, info.width, info.height};
    *layerOut = made;
    return GE_OK;
}

// Returns false for a layer already held, so a layer added twice is still deleted only once by the
// destructor.
bool GameControlHelper::Adopt(layer::Layer* child)
{
    if (std::find(adoptedLayers.begin(), adoptedLayers.end(), child) != adoptedLayers.end())
        return false;
    adoptedLayers.push_back(child);
    return true;
}

// After this the helper no longer deletes the layer, and the caller owns it.
void GameControlHelper::Disown(layer::Layer* child)
{
    std::erase(adoptedLayers, child);
}

// The two integer arguments are not used. Hits on the layer itself are switched off, because Walk
// only accepts a layer whose hitEnabled is set. The layer is adopted before the root check, so the
// helper deletes it even when the call fails. Appended layers are drawn last and hit-tested first.
GEResultEnum GameControlHelper::AddLayer(layer::Layer* child, int, int)
{
    if (!child)
        return GE_FAIL;
    child->hitEnabled = false;
    Adopt(child);
    if (child->parent)
        child->parent->RemoveChild(child);
    if (!rootLayer) {
        GE_LOG(L"A control layer was added before its layered image was opened.\n");
        return GE_FAIL;
    }
    rootLayer->AddChild(child);
    return GE_OK;
}

// mode kInsertNoHits disables hits on the layer, kInsertTrapHits routes them to the shared trap
// listener, and any other mode leaves its hit settings alone. The layer goes first among the
// root's children, so it is drawn beneath its siblings and hit-tested after them.
GEResultEnum GameControlHelper::InsertLayer(layer::Layer* child, int mode, int)
{
    if (!child)
        return GE_FAIL;
    if (mode == kInsertNoHits)
        child->hitEnabled = false;
    else if (mode == kInsertTrapHits)
        child->hitListener = GetTrapListener();
    Adopt(child);
    if (child->parent)
        child->parent->RemoveChild(child);
    if (!rootLayer) {
        GE_LOG(L"A control layer was inserted before its layered image was opened.\n");
        return GE_FAIL;
    }
    rootLayer->InsertChild(child);
    return GE_OK;
}

// The container gives positions in the same space as the root layer, so the root's position is
// subtracted. Example: an image at (100, 50, 0) under a root at (40, 10, 0) moves to (60, 40, 0).
// SetPosition is called only when the root sits further than kBoundsTolerance from the origin on
// some axis.
GEResultEnum GameControlHelper::LoadRelativeLayer(const std::wstring& name, layer::ImageLayer** out)
{
    layer::ImageLayer* made = nullptr;
    if (GEResultEnum result = LoadLayer(name, nullptr, &made))
        return result;
    if (rootLayer) {
        const math::Point3 from = made->position;
        const math::Point3 to{from.x - rootLayer->position.x, from.y - rootLayer->position.y,
                              from.z - rootLayer->position.z};
        if (std::fabs(to.x - from.x) > layer::kBoundsTolerance ||
            std::fabs(to.y - from.y) > layer::kBoundsTolerance ||
            std::fabs(to.z - from.z) > layer::kBoundsTolerance)
            made->SetPosition(to.x, to.y, to.z);
    }
    *out = made;
    return GE_OK;
}

// layerOut is filled before AddLayer runs, so the caller gets the layer even if adding fails.
// AddLayer disregards mode, so the layer always ends up with hits disabled.
GEResultEnum GameControlHelper::AddNamedLayer(const std::wstring& name, int mode,
                                              layer::ImageLayer** layerOut)
{
    layer::ImageLayer* made = nullptr;
    if (GEResultEnum result = LoadRelativeLayer(name, &made))
        return result;
    if (layerOut)
        *layerOut = made;
    return AddLayer(made, mode);
}

// layerOut is filled before InsertLayer runs, and mode chooses the hit handling described at
// InsertLayer.
GEResultEnum GameControlHelper::InsertNamedLayer(const std::wstring& name, int mode,
                                                 layer::ImageLayer** layerOut)
{
    layer::ImageLayer* made = nullptr;
    if (GEResultEnum result = LoadRelativeLayer(name, &made))
        return result;
    if (layerOut)
        *layerOut = made;
    return InsertLayer(made, mode);
}

// Created once on first use, bound to the owner widget current at that moment, and reused by every
// later trap-mode insert.
widget::TrapHitTestListener* GameControlHelper::GetTrapListener()
{
    if (!trapListener)
        trapListener = std::make_unique<widget::TrapHitTestListener>(ownerWidget);
    return trapListener.get();
}

} // namespace gui
