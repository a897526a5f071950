/*
 * Name entry for a new or renamed profile, built from "td/data/mm" through
 * HUDMainMenu::loadDocument. The constructor starts the text from the screen: a default name
 * numbered by the profile count, or the current profile's name. It then finds the "input" frame
 * and cuts the text to kMaxLength. Typing and backspace edit the text, and each change goes
 * through textChanged. That mirrors the text into the level object's pending name and shows "ok"
 * only while the name is valid. "ok" pops the entry and hands the pending name to acceptName,
 * which creates or renames the profile and moves on by the return name. usable and goOnWithout
 * cover a document that cannot be used.
 */
#include "Source/TD/Screens/HUDModalInput.h"
#include "Core/Base/Log.h"
#include "Core/Render/Graphics.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/TextFit.h"
#include "Source/TD/Screens/HUDMainMenu.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Shell/Profiles.h"
#include "Source/TD/World/TDMap.h"

#include <algorithm>

HUDModalInput::HUDModalInput()
{
    drawLayer = 1;
    (void)HUDMainMenu::loadDocument(this, L"td/data/mm", L"Name entry"); // logged; checked just below
    if (overButtons.size() < 2)
        GE_LOG(L"Name entry: 'td/data/mm' has %d of its two buttons; the missing ones are left out.\n")
            << static_cast<int>(overButtons.size());
    profileNames = file::Profiles::Instance()->getProfileNames();
    TDMap* map = CurrentLevel();
    const ScreenId screen = map ? map->screen() : ScreenId::None;
    if (screen == ScreenId::NewProfileName)
        text = LocalStrings::Instance()->get(L"default_player") + std::to_wstring(profileNames.size());
    else if (screen == ScreenId::RenameProfile && map->progress())
        text = map->progress()->profileName;
    // If several images are named "input", the last one is used.
    for (TDFrameEntry* image : images)
        if (image->mName == L"input")
            inputFrame = image;
    if (text.size() > kMaxLength)
        text.resize(kMaxLength);
    setText(L"caption", LocalStrings::Instance()->get(L"profile_edit_caption"));
    // Run once so that the pending name and the "ok" visibility match the starting text; a default
    // name that is already taken starts with "ok" hidden.
    textChanged();
}

bool HUDModalInput::usable() const
{
    const HUDButtonOver* ok = okButton();
    // The button at index 1 counts only if it really is named "ok", since the document's order
    // decides which button sits there.
    const TDFrameEntry* okFrame = ok && ok->name == L"ok" ? ok->currentFrame() : nullptr;
    return inputFrame && inputFrame->mWidth > 0.0f && inputFrame->mHeight > 0.0f && okFrame &&
           okFrame->mWidth > 0.0f && okFrame->mHeight > 0.0f;
}

void HUDModalInput::goOnWithout()
{
    TDMap* map = CurrentLevel();
    if (!map)
        return;
    // Only a new profile with a valid offered name is created without the entry; everything else
    // just leaves.
    if (map->screen() == ScreenId::NewProfileName && isNameValid()) {
        GE_LOG(L"Name entry: 'td/data/mm' has no field and \"ok\" button a player can use; it is not shown, "
               L"and the new profile takes the name '%s'.\n")
            << text;
        acceptName(map, text);
        return;
    }
    GE_LOG(L"Name entry: 'td/data/mm' has no field and \"ok\" button a player can use; it is not shown, and "
           L"the profile names stay as they are.\n");
    const bool askedByMenu = map->returnName() == L"mmenu" || map->returnName() == L"shop";
    map->returnTo(askedByMenu ? ScreenId::MainMenu : ScreenId::Profiles);
}

void HUDModalInput::acceptName(TDMap* map, std::wstring name)
{
    HUD* hud = map->hud();
    // With no progress object, no profile is changed, but the screen still moves on.
    if (map->screen() == ScreenId::NewProfileName && map->progress()) {
        map->progress()->selectProfile(name);
        map->progress()->ensureSections();
    } else if (map->screen() == ScreenId::RenameProfile && map->progress()) {
        map->progress()->renameProfile(name);
    }
    map->setPendingProfileName(L"");
    // "mmenu" leads to the episode select and "shop" to the shop's first tab, which then returns
    // to the main menu; any other return name goes back to the profiles.
    if (map->returnName() == L"mmenu") {
        hud->popWindow();
        hud->showEpisodeSelect();
    } else if (map->returnName() == L"shop") {
        hud->popWindow();
        hud->showShop(0);
        ShopReturnName = L"mmenu";
    } else {
        map->returnTo(ScreenId::Profiles);
    }
    // The window now on top refreshes, so it shows the new name.
    if (HUDWindow* top = hud->topWindow())
        top->refresh();
}

HUDButtonOver* HUDModalInput::okButton() const
{
    return buttonAt(1);
}

bool HUDModalInput::isAccepted(int ch)
{
    return (ch >= 0x30 && ch <= 0x39) || (ch >= 0x41 && ch <= 0x5A) || (ch >= 0x61 && ch <= 0x7A) ||
           (ch >= 0x410 && ch <= 0x44F);
}

bool HUDModalInput::isNameValid() const
{
    if (text.empty())
        return false;
    // Exact comparison: "Anna" and "anna" count as different names.
    return std::find(profileNames.begin(), profileNames.end(), text) == profileNames.end();
}

void HUDModalInput::textChanged()
{
    if (TDMap* map = CurrentLevel())
        map->setPendingProfileName(text);
    if (HUDButtonOver* ok = okButton())
        ok->visible = isNameValid();
}

void HUDModalInput::onChar(int ch)
{
    // At the limit, further characters are dropped without calling textChanged.
    if (text.size() >= kMaxLength)
        return;
    const FontHandle glyphs = GameFont(L"td/data/fonts/main_32_2");
    // Spaces and characters the field's font cannot draw are refused; with no font, only the
    // isAccepted test applies.
    if (ch == 0x20 || (glyphs && !glyphs->HasGlyph(static_cast<wchar_t>(ch))))
        return;
    // A refused character still reaches textChanged, with the text unchanged.
    if (isAccepted(ch))
        text.push_back(static_cast<wchar_t>(ch));
    textChanged();
}

void HUDModalInput::onKeyDown(int key)
{
    if (key != kBackspace)
        return;
    // Backspace on empty text changes nothing but still refreshes "ok".
    if (!text.empty())
        text.pop_back();
    textChanged();
}

void HUDModalInput::draw(render::Graphics* graphics)
{
    ButtonOverWindow::draw(graphics);
    if (!inputFrame)
        return;
    if (const FontHandle typing = GameFont(L"td/data/fonts/main_42_3"))
        (void)graphics->SetFont(typing); // the handle holds a font: it cannot fail
    // Dark brown for the name; white is restored below so that later draws are not tinted.
    graphics->SetColor(0.15f, 0.1f, 0.05f, 1.0f);
    const std::wstring shown = fieldText();
    auto draw = graphics->DrawText(shown);
    draw.SetAlign(0, 2);
    // Left-aligned and centred vertically, the text starts kFieldInset inside the field and is
    // shrunk by fieldScale when it is too wide.
    MakeTransformedImageDraw(std::move(draw), ScaledAt(fieldScale(), inputFrame->mX + kFieldInset,
                                                       inputFrame->mY + inputFrame->mHeight * 0.5f));
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

float HUDModalInput::fieldScale() const
{
    if (!inputFrame)
        return 1.0f;
    const FontHandle typing = GameFont(L"td/data/fonts/main_42_3");
    // The text may use the field's width minus both insets: a field 400 wide leaves 340.
    return OneLineScale(typing.Get(), fieldText(), inputFrame->mWidth - 2.0f * kFieldInset,
                        inputFrame->mHeight);
}

std::wstring HUDModalInput::click(int x, int y)
{
    const std::wstring name = ButtonOverWindow::click(x, y);
    TDMap* map = CurrentLevel();
    if (!map || !map->hud())
        return name;
    HUD* hud = map->hud();
    // The entry leaves the stack here; the HUD deletes it at its next update, after
    // this click has returned.
    if (name == L"cancel" && map->screen() != ScreenId::NewProfileName) {
        map->setPendingProfileName(L"");
        hud->popWindow();
        map->returnTo(ScreenId::Profiles);
    } else if (name == L"ok") {
        // The entry is popped first, because acceptName expects it to be off the stack already.
        hud->popWindow();
        // The pending name equals text, since textChanged copies it on every edit.
        acceptName(map, map->pendingProfileName());
    }
    return name;
}
