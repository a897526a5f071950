/*
 * Builds tab buttons as layer trees and lays them out in a row. A tab's root sits at its bottom
 * centre, and its body is shifted left by half the width and up by the full height. The body holds
 * the inactive image, the active image and the label, in that draw order. The bar places tabs from
 * x = 216 in steps of 290 along the bottom of the document's tab layer, then selects tab 0.
 * Selection swaps the images and fixes the scale at 1.1. `update` eases an unselected tab's scale
 * with hover and applies it to the root.
 */
#include "Source/TD/Screens/HUDTabBar.h"

#include "Core/Base/ImageInfo.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Point4.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Shell/LocalStrings.h"

#include <algorithm>
#include <cmath>

namespace {

layer::TextLayer::FontHandle TabFont()
{
    // Both `select` and `deselect` give the label this shared font, replacing the one it was built
    // with.
    return layer::TextLayer::ShareFont(GameFont(L"td/data/fonts/main_42_3"));
}

} // namespace

HUDTabButton::HUDTabButton(file::ImageContainer* document, const std::wstring& key)
{
    root = new layer::Layer;
    body = new layer::Layer;
    activeImage = new layer::ImageLayer;
    inactiveImage = new layer::ImageLayer;
    const math::Point3 origin{0.0f, 0.0f, 0.0f};
    if (document) {
        SetImageLayerFromDocument(activeImage, document, origin, L"tabs/up_button_ac");
        SetImageLayerFromDocument(inactiveImage, document, origin, L"tabs/up_button_in");
    }
    activeImage->SetPosition(0.0f, 0.0f, 0.0f);
    inactiveImage->SetPosition(0.0f, 0.0f, 0.0f);
    const int w = static_cast<int>(ImageWidth(inactiveImage)),
              h = static_cast<int>(ImageHeight(inactiveImage));
    // With integer division, an image 211 wide and 60 high puts the body at (-105, -60), so the
    // root marks the tab's bottom centre.
    body->SetPosition(static_cast<float>(-(w / 2)), static_cast<float>(-h), 0.0f);
    label = new layer::TextLayer(layer::TextLayer::ShareFont(GameFont(L"td/data/fonts/main_42_2")),
                                 LocalStrings::Instance()->get(key), 0.0f, 1, true, 211.0f);
    label->SetAlign(2, 2);
    // The label is centred on the active image, 6 lower.
    label->SetPosition(ImageWidth(activeImage) * 0.5f, ImageHeight(activeImage) * 0.5f + 6.0f, 0.0f);
    label->SnapToPixels();
    // Added in draw order: inactive image, active image, label on top.
    body->AddChild(inactiveImage);
    body->AddChild(activeImage);
    body->AddChild(label);
    root->AddChild(body);
}

HUDTabButton::~HUDTabButton()
{
    // Children are deleted first and the root last.
    DeleteLayer(label);
    DeleteLayer(activeImage);
    DeleteLayer(inactiveImage);
    DeleteLayer(body);
    DeleteLayer(root);
}

void HUDTabButton::select()
{
    label->SetFont(TabFont());
    selected = 1;
    scale = 1.1f;
    inactiveImage->visible = false;
    activeImage->visible = true;
}

void HUDTabButton::deselect()
{
    label->SetFont(TabFont());
    // Clears hover too, so a tab left by selection starts again from no hover.
    hovered = 0;
    selected = 0;
    inactiveImage->visible = true;
    activeImage->visible = false;
}

bool HUDTabButton::contains(int x, int y) const
{
    // Whole pixels, as the tab's art is laid out.
    const float half = static_cast<float>(static_cast<int>(ImageWidth(activeImage)) / 2);
    const float h = static_cast<float>(static_cast<int>(ImageHeight(activeImage)));
    const float rx = root->position.x, ry = root->position.y;
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    // Strictly inside: x within half the width either side of the root, and y between root.y - h
    // and root.y.
    return rx - half < px && px < rx + half && ry - h < py && py < ry;
}

void HUDTabButton::update(float dt)
{
    if (!selected) {
        activeImage->visible = hovered != 0;
        inactiveImage->visible = hovered == 0;
        // Hovered, the scale grows 0.5 per second up to 1.1; otherwise it shrinks 1 per second
        // down to 1.0. At dt 0.1, 1.0 becomes 1.05.
        scale = hovered ? std::min(1.1f, scale + dt * 0.5f) : std::max(1.0f, scale - dt);
    }
    // Only a change above 0.0002 on either axis is applied to the root.
    if (std::fabs(root->scale.x - scale) > 0.0002f || std::fabs(root->scale.y - scale) > 0.0002f)
        root->SetScale(scale, scale, 1.0f);
}

HUDTabBar::HUDTabBar(file::ImageContainer* document, const std::vector<std::wstring>& keys,
                     const std::vector<bool>& available)
{
    root = new layer::Layer;
    const base::ImageInfo* row = document ? document->FindLayer(L"tabs/up_button_ac") : nullptr;
    // The tabs stand on the bottom edge of the document's tab layer, at y 0 when it is missing.
    const float y = row ? static_cast<float>(row->y + row->height) : 0.0f;
    int x = kFirstX;
    for (size_t i = 0; i < keys.size(); ++i) {
        auto* tab = new HUDTabButton(document, keys[i]);
        tab->root->SetPosition(static_cast<float>(x), y, 0.0f);
        // A tab past the end of `available` is unavailable.
        tab->available = i < available.size() && available[i] ? 1 : 0;
        root->AddChild(tab->root);
        tabs.push_back(tab);
        // An unavailable tab takes no room: the next one stands on it.
        if (tab->available)
            x += kStep;
    }
    // Tab 0 is selected even when it is unavailable.
    selectTab(0);
}

HUDTabBar::~HUDTabBar()
{
    // Tabs are cleared before the root is deleted.
    clear();
    delete root;
}

void HUDTabBar::clear()
{
    tabs.clear();
}

void HUDTabBar::selectTab(int index)
{
    if (index < 0 || index >= static_cast<int>(tabs.size()))
        return;
    // Drawn last, in front of its neighbours.
    root->RemoveChild(tabs[static_cast<size_t>(index)]->root);
    // Re-adding moves the tab to the root's last child.
    root->AddChild(tabs[static_cast<size_t>(index)]->root);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (static_cast<int>(i) == index)
            tabs[i]->select();
        else
            tabs[i]->deselect();
}

int HUDTabBar::click(int x, int y)
{
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]->available && tabs[i]->contains(x, y)) {
            selectTab(static_cast<int>(i));
            return static_cast<int>(i);
        }
    return -1;
}

void HUDTabBar::onMouseMove(int x, int y)
{
    for (HUDTabButton* tab : tabs)
        if (!tab->selected)
            tab->hovered = tab->available && tab->contains(x, y) ? 1 : 0;
}
