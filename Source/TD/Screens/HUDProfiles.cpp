/*
 * Shows the profile slots and lets the player pick or delete a profile. The constructor loads the
 * document, logs each missing slot button "pN" or "confirm", and sets the caption and prompt
 * texts. `refresh` reads the other profile names from the current level's player progress. It
 * writes them into the slot texts and labels, marks the slot whose label matches the current
 * profile, and shows "confirm" only when a profile is listed. A press over a text anchor selects a
 * profile. A "delete" click, while a profile is current, opens a confirmation dialog in the root
 * board's modal slot.
 */
#include "Source/TD/Screens/HUDProfiles.h"
#include "Core/Base/Log.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "Source/TD/Screens/HUDMainMenu.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/World/TDMap.h"

#include <string>

namespace {

// For example ("p", 3) gives "p3" and ("profile", 1) gives "profile1".
std::wstring Numbered(const wchar_t* prefix, int n)
{
    return prefix + std::to_wstring(n);
}

// Null when no level is loaded; every caller checks for it.
PlayerProgress* Progress()
{
    TDMap* map = CurrentLevel();
    return map ? map->progress() : nullptr;
}

} // namespace

HUDProfiles::HUDProfiles()
{
    // A document that cannot be opened is logged, and the screen is then empty.
    (void)HUDMainMenu::loadDocument(this, L"td/data/profiles", L"Profiles");
    // Slot buttons and "confirm" are looked up by name on every refresh; a document
    // without one simply shows the screen without it.
    for (int n = 1; n <= kSlots; ++n)
        if (!findOverButton(Numbered(L"p", n)))
            GE_LOG(L"Profiles: the document has no slot button 'p%d'; that slot shows no mark.\n") << n;
    if (!findOverButton(L"confirm"))
        GE_LOG(L"Profiles: the document has no 'confirm' button; it is left out.\n");
    LocalStrings* strings = LocalStrings::Instance();
    setText(L"caption", strings->get(L"profiles_caption"));
    refresh();
    font = GameFont(L"td/data/fonts/main_32_2");
    setText(L"select", strings->get(L"profiles_select"));
}

HUDButtonOver* HUDProfiles::findOverButton(const std::wstring& name) const
{
    for (HUDButtonOver* button : overButtons)
        if (button->name == name)
            return button;
    return nullptr;
}

std::vector<std::wstring> HUDProfiles::listedProfiles() const
{
    PlayerProgress* progress = Progress();
    // A copy of the names; empty outside a level.
    return progress ? progress->otherProfileNames : std::vector<std::wstring>();
}

void HUDProfiles::refresh()
{
    const std::vector<std::wstring> profiles = listedProfiles();
    const std::wstring empty = LocalStrings::Instance()->get(L"empty_profile");
    const FontHandle slotFont = GameFont(L"td/data/fonts/main_42_3");
    for (int n = 1; n <= kSlots; ++n) {
        const size_t index = static_cast<size_t>(n - 1);
        // Slots past the end of the list show the localized empty-profile text: with two names,
        // slots 1 and 2 show them and the rest show that text.
        const std::wstring& shown = index < profiles.size() ? profiles[index] : empty;
        setText(Numbered(L"profile", n), shown);
        if (HUDButtonOver* slot = findOverButton(Numbered(L"p", n))) {
            slot->label = shown;
            slot->font = slotFont;
        }
    }
    PlayerProgress* progress = Progress();
    const std::wstring current = progress ? progress->profileName : std::wstring();
    // Runs after all labels are set, because a slot's mark compares its own new label with the
    // current profile name.
    for (int n = 1; n <= kSlots; ++n)
        if (HUDButtonOver* slot = findOverButton(Numbered(L"p", n)))
            slot->visible = slot->label == current;
    // Hidden while the list is empty, so there is nothing to confirm.
    if (HUDButtonOver* confirm = findOverButton(L"confirm"))
        confirm->visible = !profiles.empty();
}

void HUDProfiles::onMousePressed(int x, int y)
{
    // The base handles the press first; a press outside a level then stops here, after the base.
    ButtonOverWindow::onMousePressed(x, y);
    const std::vector<std::wstring> profiles = listedProfiles();
    PlayerProgress* progress = Progress();
    if (!progress)
        return;
    // The anchors in name order stand for the slots from the third one on.
    int position = 0;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    for (const auto& [name, anchor] : textAnchors) {
        // The first two anchors map to negative entries and are skipped. The third maps to
        // profiles[0], and the fifth to profiles[2] when at least three names exist.
        const int entry = position++ - 2;
        if (entry < 0 || entry >= static_cast<int>(profiles.size()))
            continue;
        // Strict bounds: a press exactly on an anchor's edge selects nothing.
        if (fx > anchor->mX && fx < anchor->mX + anchor->mWidth && fy > anchor->mY &&
            fy < anchor->mY + anchor->mHeight) {
            progress->selectProfile(profiles[static_cast<size_t>(entry)]);
            // Refreshed at once so the mark moves to the newly selected slot.
            refresh();
        }
    }
}

std::wstring HUDProfiles::click(int x, int y)
{
    // The button name is returned unchanged in every case, so the caller also sees "delete".
    const std::wstring name = ButtonOverWindow::click(x, y);
    PlayerProgress* progress = Progress();
    if (name == L"delete" && progress && !progress->profileName.empty()) {
        if (GameWindow* root = RootBoard()) {
            // Any dialog already held is deleted before the new one replaces it, so the root holds
            // one modal at a time.
            delete root->mModal;
            root->mModal = new HUDConfirmProfileDeletionDialog;
        }
    }
    return name;
}
