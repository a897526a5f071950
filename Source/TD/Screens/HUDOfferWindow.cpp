/*
 * Builds the window shared by the two shops from its screen document. It creates one plate for
 * each offer index of the given kind, passing the level's language code (English without a level),
 * and hides each plate's "b_NN_in" button frame. Each update refreshes the balance caption and
 * eases the plates, and each pointer move resets every plate's hover flag. Draw paints the window
 * first and the plates over it. `leaves` decides whether a click ends the shop, and `LeaveStack`
 * takes the shop off the HUD.
 */
#include "Source/TD/Screens/HUDOfferWindow.h"

#include "Core/Base/Log.h"
#include "Core/File/ImageContainer.h"
#include "Core/Render/Graphics.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Shell/FeatureConfig.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/World/TDMap.h"

#include <cstdio>

namespace {

// The offers-wall button of both shops.
bool OffersWall()
{
    // Reads one flag of the configuration's active features; the constructor uses it for the
    // offers-wall button's visibility.
    const bool active = FeatureConfig::instance()->activeFeatures().tapjoy;
    return active;
}

} // namespace

HUDOfferWindow::HUDOfferWindow(const wchar_t* path, const wchar_t* user, HUDOfferPlate::Kind kind,
                               const wchar_t* captionKey)
{
    document = OpenScreenDocument(path, user);
    if (document)
        build(document.get());
    const TDMap* map = CurrentLevel();
    const std::wstring language = map ? map->languageCode() : std::wstring(L"en");
    // Gem plates use kGemPlates; any other kind uses kBoostPlates.
    const int count = kind == HUDOfferPlate::Gem ? HUDOfferPlate::kGemPlates : HUDOfferPlate::kBoostPlates;
    for (int i = 0; i < count; ++i) {
        plates.push_back(new HUDOfferPlate(kind, document.get(), i, language));
        wchar_t name[16];
        // Two-digit, one-based names: i = 0 gives "b_01_in", i = 11 gives "b_12_in", well inside
        // the 16-character buffer.
        std::swprintf(name, 16, L"b_%02d_in", i + 1);
        if (TDButtonFrame* button = findButton(name))
            button->mVisible = false;
    }
    font = GameFont(L"td/data/fonts/main_42_3");
    setText(L"caption", LocalStrings::Instance()->get(captionKey));
    refresh();
    if (TDButtonFrame* wall = findButton(L"offers_wall"))
        wall->mVisible = OffersWall();
    // Without "back_in", `leaves` answers true for every click.
    if (!findButton(L"back_in"))
        GE_LOG(L"%s: the screen document '%s' has no back button; a click outside the offers leaves.\n")
            << user << path;
}

bool HUDOfferWindow::leaves(const std::wstring& clicked) const
{
    // When the document has no "back_in", every name passes, the empty name included.
    return clicked == L"back_in" || !findButton(L"back_in");
}

HUDOfferWindow::~HUDOfferWindow() = default;

HUD* HUDOfferWindow::LeaveStack()
{
    TDMap* map = CurrentLevel();
    // Outside a level, nothing is popped and null is returned.
    HUD* hud = map ? map->hud() : nullptr;
    if (hud)
        hud->popWindow();
    return hud;
}

void HUDOfferWindow::refresh()
{
    setText(L"caption_gems", HUDOfferPlate::BalanceText());
}

void HUDOfferWindow::update(float dt)
{
    HUDWindow::update(dt);
    // Refreshed each frame, so a balance changed while the shop is open shows at once.
    refresh();
    for (HUDOfferPlate* plate : plates)
        plate->ease(dt);
}

void HUDOfferWindow::onMouseMove(int x, int y)
{
    HUDWindow::onMouseMove(x, y);
    for (HUDOfferPlate* plate : plates)
        plate->hovered = plate->activeAt(static_cast<float>(x), static_cast<float>(y));
}

void HUDOfferWindow::draw(render::Graphics* graphics)
{
    HUDWindow::draw(graphics);
    // The offer texts are in the window's font, in white unless a plate says otherwise.
    if (font)
        (void)graphics->SetFont(font); // the handle holds a font: it cannot fail
    // Set after the font and before any plate draws, so a plate that changes the colour affects
    // only what it draws itself.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const HUDOfferPlate* plate : plates)
        plate->draw(graphics);
}
