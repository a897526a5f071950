/*
 * A button built as a layer tree. The normal picture, the over picture and a text label are added
 * as children. Each picture is shifted by half its frame's size, so the button's origin is its
 * centre and SetScale grows it about that point. update changes the scale of the whole tree with
 * hover.
 */
#include "Source/TD/Hud/HUDLayerButton.h"

#include "Core/Render/Image.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Hud/HUDDocument.h"

#include <algorithm>
#include <cmath>

namespace {

layer::ImageLayer* CentredPicture(const ImageHandle& image, const TDFrameEntry* frame)
{
    auto* picture = new layer::ImageLayer;
    picture->SetImage(image.get(), false);
    if (frame)
        picture->SetPosition(-frame->mWidth / 2, -frame->mHeight / 2, 0.0f);
    return picture;
}

} // namespace

// The handles are members so the textures stay loaded while the child layers, given them with
// SetImage(..., false), show them.
HUDLayerButton::HUDLayerButton(const TDFrameEntry* normalFrame, const TDFrameEntry* overFrame,
                               const std::wstring& label)
    : normalImage(normalFrame ? normalFrame->mImage : nullptr),
      overImage(overFrame ? overFrame->mImage : nullptr)
{
    normalLayer = CentredPicture(normalImage, normalFrame);
    overLayer = CentredPicture(overImage, overFrame);
    labelLayer =
        new layer::TextLayer(layer::TextLayer::ShareFont(GameFont(L"td/data/fonts/main_42_3")), label);
    labelLayer->SetAlign(2, 2);
    AddChild(normalLayer);
    AddChild(overLayer);
    AddChild(labelLayer);
}

HUDLayerButton::~HUDLayerButton()
{
    // The three children were made with new in the constructor and are detached and deleted here.
    for (layer::Layer* child :
         {static_cast<layer::Layer*>(normalLayer), static_cast<layer::Layer*>(overLayer),
          static_cast<layer::Layer*>(labelLayer)})
        DeleteLayer(child);
}

void HUDLayerButton::update(float dt)
{
    // The scale grows at 1 per second up to 1.1 and shrinks at 0.5 per second down to 1.0; e.g.
    // from 1.1 it takes 0.2 s to return.
    scale = hovered ? std::min(scale + dt, 1.1f) : std::max(scale - dt * 0.5f, 1.0f);
    SetScale(scale, scale, scale);
}
