/*
 * Runs the upgrade shop from the "td/shop" document. The header and footer frames are hidden and
 * redrawn as layers around a scrolled list of item plates. A tab is available only when its
 * section has an upgrade with an open target, and a tab press rebuilds the list for that section.
 * One scroll position from 0 to 1 is shared by the slider, the list offset, the arrow buttons and
 * the wheel. Plates get pointer input only inside the band between the header's bottom and the
 * footer's top. `dragState` stops a release that ends a drag from reaching the plates.
 */
#include "Source/TD/Screens/HUDShopWindow.h"

#include "Core/Base/ImageInfo.h"
#include "Core/Base/Log.h"
#include "Core/Base/WideFormat.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Image.h"
#include "Core/Render/Math/Point4.h"
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Layer/TextLayer.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Hud/TextFit.h"
#include "Source/TD/Purchase/PurchaseSystem.h"
#include "Source/TD/Screens/HUDItemPlate.h"
#include "Source/TD/Screens/HUDTabBar.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/UnlocksTable.h"
#include "Source/TD/World/UpgradesTable.h"

#include <algorithm>

namespace {

// Equals kTrackTop + kTrackLength, 312 + 204, so a pointer clamped here maps to position 1.
constexpr float kTrackBottom = 516.0f;
// Inclusive x range of the scroll column; a press there starts a possible drag, even while the
// shop is blocked.
constexpr int kScrollLeft = 865, kScrollRight = 909;
// A quarter of the range per arrow click: four clicks go from top to bottom.
constexpr float kArrowStep = 0.25f;
// 1/1024 of the range per wheel unit. Position falls by delta times this step, so a positive delta
// scrolls up; a delta of 512 moves half the range.
constexpr float kWheelStep = 0.0009765625f;
const math::Point3 kZero{0.0f, 0.0f, 0.0f};

std::wstring Text(const std::wstring& key)
{
    return LocalStrings::Instance()->get(key);
}

// Returns a new text layer that the caller owns. It is centred on the document layer named by
// `place`, for example x + width * 0.5. Without the document or that layer it keeps its default
// position.
layer::TextLayer* CentredText(file::ImageContainer* document, const wchar_t* place, float width)
{
    auto* text = new layer::TextLayer(layer::TextLayer::ShareFont(GameFont(L"td/data/fonts/main_80")),
                                      std::wstring(), 0.0f, 1, true, width);
    text->SetAlign(2, 2);
    if (const base::ImageInfo* info = document ? document->FindLayer(place) : nullptr)
        text->SetPosition(info->x + info->width * 0.5f, info->y + info->height * 0.5f, 0.0f);
    return text;
}

// Zero when there is no level or the level has no stats.
int LevelGems()
{
    TDMap* map = CurrentLevel();
    return map && map->stats() ? map->stats()->gems() : 0;
}

} // namespace

HUDShopScrollBar::HUDShopScrollBar(file::ImageContainer* document)
{
    root = std::make_unique<layer::Layer>();
    bar = std::make_unique<layer::ImageLayer>();
    slider = std::make_unique<layer::ImageLayer>();
    if (document) {
        SetImageLayerFromDocument(bar.get(), document, kZero, L"scroll/bar");
        SetImageLayerFromDocument(slider.get(), document, kZero, L"scroll/slider_in");
    }
    // Starts at position 0: y = 312 - 30 = 282.
    slider->SetPosition(slider->position.x, kTrackTop - kSliderOffset, 0.0f);
    root->AddChild(bar.get());
    root->AddChild(slider.get());
}

HUDShopScrollBar::~HUDShopScrollBar() = default;

void HUDShopScrollBar::placeSlider()
{
    // y = 312 + 204 * position - 30; position 0.5 gives 384.
    slider->SetPosition(slider->position.x, kTrackTop + kTrackLength * position - kSliderOffset, 0.0f);
}

HUDShopWindow::HUDShopWindow(int mode) : returnMode(mode)
{
    document = OpenScreenDocument(L"td/shop", L"Upgrade shop");
    if (document)
        build(document.get());
    // The header and footer are drawn as layers, around the list.
    setImageVisible(L"back_header", false);
    setImageVisible(L"back_footer", false);
    // Mode 0 hides "return_ac" and any other mode hides "back_ac", so only one exit button shows.
    if (TDButtonFrame* hidden = findButton(returnMode == 0 ? L"return_ac" : L"back_ac"))
        hidden->mVisible = false;
    font = GameFont(L"td/data/fonts/main_80");
    setText(L"caption", Text(L"shop"));
    currentTab = 0;
    listLayer = std::make_unique<layer::Layer>();
    std::vector<bool> available;
    // Availability for the three sections must exist before the tab bar is made from it.
    for (int i = 0; i < 3; ++i)
        available.push_back(countUnlockedInSection(i) != 0);
    scrollBar = std::make_unique<HUDShopScrollBar>(document.get());
    header = std::make_unique<layer::ImageLayer>();
    footer = std::make_unique<layer::ImageLayer>();
    if (document) {
        SetImageLayerFromDocument(header.get(), document.get(), kZero, L"back_header");
        SetImageLayerFromDocument(footer.get(), document.get(), kZero, L"back_footer");
    }
    captionText.reset(CentredText(document.get(), L"text/caption", 429.0f));
    captionText->SetText(Text(L"shop"));
    gemsText.reset(CentredText(document.get(), L"text/gems", 200.0f));
    tabBar = std::make_unique<HUDTabBar>(
        document.get(), std::vector<std::wstring>{L"shop_tab_0", L"shop_tab_1", L"shop_tab_2"}, available);
    // Needs the scroll bar and list layer already made, because it resets both.
    buildItems(0);
    showGems();
    // Without in-app purchases the gem-shop button stays hidden.
    if (!gInAppPurchases)
        if (TDButtonFrame* gemShop = findButton(L"gem_shop"))
            gemShop->mVisible = false;
    const TDMap* map = CurrentLevel();
    // Shown only when the feature is on and the level has bought upgrades; `refresh` keeps this up
    // to date later.
    if (TDButtonFrame* reset = findButton(L"reset_upgrades"))
        reset->mVisible = gResetUpgradesActive && map && map->hasBoughtUpgrades();
}

HUDShopWindow::~HUDShopWindow() = default;

bool HUDShopWindow::shopBlocked() const
{
    TDMap* map = CurrentLevel();
    // Not blocked outside a level or without a HUD.
    return map && map->hud() && map->hud()->shopBlock != 0;
}

int HUDShopWindow::countUnlockedInSection(int section)
{
    TDMap* map = CurrentLevel();
    if (!map || !map->upgrades())
        return 0;
    std::vector<const UpgradeDef*> list;
    map->upgrades()->collectSection(section, list);
    int count = 0;
    // An upgrade counts once if any target is -1 or unlocked by the progress. The break stops a
    // second match from counting it again, so targets {5, -1} count 1.
    for (const UpgradeDef* def : list)
        for (int target : def->targets)
            if (target == -1 || (map->unlocks() && map->progress() &&
                                 map->unlocks()->isUnlockedByProgress(target, *map->progress()))) {
                ++count;
                break;
            }
    return count;
}

void HUDShopWindow::clearItems()
{
    plates.clear();
}

void HUDShopWindow::buildItems(int tab)
{
    clearItems();
    // Every rebuild starts at the top: position 0, slider at 282, list offset 0.
    scrollBar->position = 0.0f;
    scrollBar->placeSlider();
    listLayer->SetPosition(0.0f, 0.0f, 0.0f);
    TDMap* map = CurrentLevel();
    // Without this document layer, or without a level or upgrades table, the list stays empty.
    const base::ImageInfo* origin = document ? document->FindLayer(L"item_plate/Layer_1") : nullptr;
    if (map && map->upgrades() && origin) {
        std::vector<const UpgradeDef*> list;
        map->upgrades()->collectSection(tab, list);
        for (const UpgradeDef* def : list) {
            bool visible = false;
            // The same test as countUnlockedInSection, so a tab shows as many plates as it was
            // counted with.
            for (int target : def->targets)
                visible = visible || target == -1 ||
                          (map->unlocks() && map->progress() &&
                           map->unlocks()->isUnlockedByProgress(target, *map->progress()));
            if (!visible)
                continue;
            auto* plate = new HUDItemPlate(document.get(), *def);
            plate->returnMode = returnMode;
            // Stacked 99 apart from the origin layer: the third plate sits at origin.y + 198.
            plate->plateImage->SetPosition(static_cast<float>(origin->x),
                                           origin->y + kPlatePitch * static_cast<float>(plates.size()), 0.0f);
            plates.push_back(plate);
            listLayer->AddChild(plate->plateImage);
        }
    }
    // More than three plates scroll; otherwise the bar and both arrows are hidden.
    const bool scrolls = static_cast<int>(plates.size()) > kVisiblePlates;
    scrollBar->root->visible = scrolls;
    for (const wchar_t* arrow : {L"down_in", L"up_in"})
        if (TDButtonFrame* button = findButton(arrow))
            button->mVisible = scrolls;
}

void HUDShopWindow::scrollListTo(float position)
{
    const float count = static_cast<float>(plates.size());
    // Offset = -(count - 3) * position * 105: five plates at position 1 move the list up by 210.
    listLayer->SetPosition(0.0f, -(count - static_cast<float>(kVisiblePlates)) * position * kScrollPerPlate,
                           0.0f);
}

bool HUDShopWindow::inListBand(int y) const
{
    // Strictly between the header's bottom edge and the footer's top edge.
    const float top = header->position.y + ImageHeight(header.get());
    const float py = static_cast<float>(y);
    return py > top && py < footer->position.y;
}

void HUDShopWindow::onMouseMove(int x, int y)
{
    for (HUDItemPlate* plate : plates) {
        if (inListBand(y))
            plate->onMouseMove(x, y);
        else
            plate->buyActive->visible = false;
    }
    HUDWindow::onMouseMove(x, y);
    if (static_cast<int>(plates.size()) > kVisiblePlates) {
        // A move after a press in the scroll column turns it into a drag, so the release buys
        // nothing.
        if (dragState == 1)
            dragState = 2;
        // Only while the slider is held (held = 0 after a press on it) does the slider follow the
        // pointer.
        if (scrollBar->held == 0) {
            const float fy = std::clamp(static_cast<float>(y), HUDShopScrollBar::kTrackTop, kTrackBottom);
            // y is clamped to 312..516; y = 414 gives (414 - 312) / 204 = 0.5.
            scrollBar->position = (fy - HUDShopScrollBar::kTrackTop) / HUDShopScrollBar::kTrackLength;
            scrollBar->slider->SetPosition(scrollBar->slider->position.x,
                                           fy - HUDShopScrollBar::kSliderOffset, 0.0f);
            scrollListTo(scrollBar->position);
        }
    }
    tabBar->onMouseMove(x, y);
}

void HUDShopWindow::onMousePressed(int x, int y)
{
    if (x >= kScrollLeft && x <= kScrollRight)
        dragState = 1;
    if (!shopBlocked()) {
        const layer::ImageLayer* s = scrollBar->slider.get();
        const float px = static_cast<float>(x), py = static_cast<float>(y);
        // The slider is grabbed only while the bar is shown and the press is strictly inside its
        // image.
        if (scrollBar->root->visible && px > s->position.x && px < s->position.x + ImageWidth(s) &&
            py > s->position.y && py < s->position.y + ImageHeight(s))
            scrollBar->held = 0;
        const int tab = tabBar->click(x, y);
        // Any tab index 0 or above is a real tab; the list is rebuilt and scrolled to the top.
        if (tab >= 0) {
            currentTab = tab;
            k2::SoundTags::Instance()->play(L"simple");
            buildItems(tab);
        }
    }
    // Runs even while blocked, for any press inside the list band.
    if (inListBand(y))
        for (HUDItemPlate* plate : plates)
            plate->refresh();
}

void HUDShopWindow::onMouseReleased(int x, int y)
{
    // A release that ended a drag, or that falls outside the band, reaches no plate.
    if (dragState != 2 && inListBand(y)) {
        // A purchase refreshes the whole window, which may rebuild nothing: iterate a copy.
        const std::vector<HUDItemPlate*> current = plates;
        for (HUDItemPlate* plate : current)
            plate->onMouseReleased(x, y);
    }
    // Every release lets go of the slider and clears the drag state.
    scrollBar->held = -1;
    dragState = 0;
}

void HUDShopWindow::onWheel(int delta)
{
    // The wheel does nothing while the list fits.
    if (static_cast<int>(plates.size()) <= kVisiblePlates)
        return;
    scrollBar->position =
        std::clamp(scrollBar->position - static_cast<float>(delta) * kWheelStep, 0.0f, 1.0f);
    scrollListTo(scrollBar->position);
    scrollBar->placeSlider();
}

std::wstring HUDShopWindow::click(int x, int y)
{
    // While blocked, every click returns the empty name, so the caller acts on no button.
    if (shopBlocked())
        return std::wstring();
    const std::wstring name = HUDWindow::click(x, y);
    if (name == L"down_in" || name == L"up_in") {
        // Down adds 0.25 and up subtracts it; the clamp keeps position inside 0..1.
        const float step = name == L"down_in" ? kArrowStep : -kArrowStep;
        const float next = std::clamp(scrollBar->position + step, 0.0f, 1.0f);
        scrollListTo(next);
        scrollBar->position = next;
        scrollBar->placeSlider();
        return std::wstring();
    }
    if (name == L"gem_shop")
        return returnMode == 0 ? L"gem_shop0" : L"gem_shop1";
    if (name == L"reset_upgrades") {
        TDMap* map = CurrentLevel();
        HUD* hud = map ? map->hud() : nullptr;
        // A free reset asks for confirmation at once. Otherwise the dialog needs a known product
        // with no pending purchase, and shows its price in the localized message. If neither
        // holds, nothing opens.
        if (hud && gResetUpgradesFree) {
            hud->showModalDialog(ScreenId::ResetUpgrades, Text(L"reset_upgrades_title"),
                                 Text(L"reset_upgrades_message"));
        } else if (hud) {
            const purchase::Product* product =
                purchase::PurchaseSystem::Instance()->findProduct(L"reset_upgrades");
            if (product && !product->pending) {
                WideFormat text(Text(L"reset_upgrades_message_inapp"));
                text % product->price;
                text.Finish();
                hud->showModalDialog(ScreenId::ResetUpgrades, Text(L"reset_upgrades_title"), text.Output());
            }
        }
        return name;
    }
    return name;
}

void HUDShopWindow::showGems()
{
    // On one line in the gems place, however many digits the balance has.
    const auto anchor = textAnchors.find(L"gems");
    // Falls back to 200 by 80 when the document has no "gems" anchor.
    const float w = anchor != textAnchors.end() ? anchor->second->mWidth : 200.0f;
    const float h = anchor != textAnchors.end() ? anchor->second->mHeight : 80.0f;
    SetOneLineText(gemsText.get(), std::to_wstring(LevelGems()), w, h);
}

void HUDShopWindow::refresh()
{
    for (HUDItemPlate* plate : plates)
        plate->refresh();
    TDMap* map = CurrentLevel();
    // When the feature is off, the button keeps the hidden state the constructor gave it.
    if (gResetUpgradesActive)
        if (TDButtonFrame* reset = findButton(L"reset_upgrades"))
            reset->mVisible = map && map->hasBoughtUpgrades();
}

void HUDShopWindow::update(float dt)
{
    HUDWindow::update(dt);
    // Eases each tab's hover scale.
    for (HUDTabButton* tab : tabBar->tabs)
        tab->update(dt);
    // Re-fitted each frame, so a balance change shows while the shop is open.
    showGems();
}

void HUDShopWindow::draw(render::Graphics* graphics)
{
    // Backdrop pictures, the list, the header over plates scrolled under it, the tabs,
    // the footer and the scroll bar, then the buttons and texts on top.
    OwnedPointers<TDButtonFrame> keptButtons = std::move(buttons);
    std::vector<std::pair<std::wstring, std::wstring>> keptTexts;
    keptTexts.swap(texts);
    // Background frames first, so everything else draws over them.
    for (TDFrameEntry* image : images)
        if (image->mVisible && image->mName == L"background")
            drawImageFrame(graphics, image);
    // A part that fails to draw is skipped; the rest of the window still draws.
    (void)listLayer->DrawTree(graphics);
    (void)header->DrawTree(graphics);
    (void)tabBar->root->DrawTree(graphics);
    (void)footer->DrawTree(graphics);
    (void)scrollBar->root->DrawTree(graphics);
    // The other frames draw after the layers, on top of the list.
    for (TDFrameEntry* image : images)
        if (image->mVisible && image->mName != L"background")
            drawImageFrame(graphics, image);
    // Buttons are put back before they are drawn with the window's scale, so they appear over
    // every layer.
    buttons = std::move(keptButtons);
    for (TDButtonFrame* button : buttons)
        if (button->mVisible)
            button->draw(graphics, scale);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    (void)captionText->DrawTree(graphics);
    (void)gemsText->DrawTree(graphics);
    // Texts are restored only after the whole draw.
    texts.swap(keptTexts);
}
