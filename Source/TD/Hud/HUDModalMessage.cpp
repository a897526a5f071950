/*
 * Modal windows built from the document "td/data/mm". HUDModalMessage shows a caption and a
 * message with its second button moved right and its first hidden. When removed or destroyed, it
 * returns the level to the screen it was given. HUDModalDialog shows both buttons: the first
 * cancels, the second confirms, and a layout short of buttons falls back to cancel. Three dialogs
 * build on it to confirm deleting the profile, resetting it, and skipping the tutorial.
 */
#include "Source/TD/Hud/HUDModalMessage.h"

#include "Core/Base/Log.h"
#include "Core/File/ImageContainer.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Shell/LocalStrings.h"
#include "Source/TD/Shell/PlayerProgress.h"
#include "Source/TD/Shell/Profiles.h"
#include "Source/TD/Tutorial/TDTutorial.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"

namespace {

std::wstring Text(const wchar_t* key)
{
    return LocalStrings::Instance()->get(key);
}

} // namespace

HUDModalMessage::HUDModalMessage(const std::wstring& caption, const std::wstring& message, ScreenId restoreId)
    : restoreId(restoreId)
{
    drawLayer = 1;
    std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(L"td/data/mm", L"Modal message");
    if (document) {
        build(document.get());
        // The plain buttons from build are dropped, so only the over-buttons added next take
        // clicks; the "play" one gets the main_80 font.
        buttons.clear();
        addButtonsFromDocument(document.get(), GameFont(L"td/data/fonts/main_42_3"));
        for (HUDButtonOver* button : overButtons)
            if (button->name == L"play")
                button->font = GameFont(L"td/data/fonts/main_80");
    }
    setImageVisible(L"input", false);
    setText(L"caption", caption);
    setText(L"message", message);
    if (overButtons.size() < 2)
        GE_LOG(L"Modal message: 'td/data/mm' has %d buttons of the two it needs.\n")
            << static_cast<int>(overButtons.size());
    // The layout is applied only when both buttons exist; with fewer the window keeps what it
    // loaded.
    if (overButtons.size() >= 2) {
        overButtons[1]->xOffset = 120.0f;
        overButtons[0]->visible = false;
    }
}

HUDModalMessage::~HUDModalMessage()
{
    // A window never taken off a stack (the root board's slot) restores here.
    onRemoved();
}

void HUDModalMessage::onRemoved()
{
    // restoreId is cleared after use, so a window both taken off a stack and destroyed restores
    // only once.
    if (restoreId == ScreenId::None)
        return;
    if (TDMap* map = CurrentLevel())
        map->returnTo(restoreId);
    restoreId = ScreenId::None;
}

void HUDModalMessage::update(float dt)
{
    ButtonOverWindow::update(dt);
    if (const GameWindow* root = RootBoard()) {
        // The pointer is copied from the root board every frame, not taken from the mouse events.
        pointerX = static_cast<float>(root->mPointerX);
        pointerY = static_cast<float>(root->mPointerY);
    }
}

std::wstring HUDModalMessage::click(int x, int y)
{
    // Short of its two buttons the message still closes: its one button, or any click
    // without one, confirms.
    if (overButtons.size() >= 2)
        return ButtonOverWindow::click(x, y);
    // With exactly one button a hit returns "ok" and a miss returns empty, so the message stays
    // open.
    if (overButtons.empty() || !ButtonOverWindow::click(x, y).empty()) {
        if (overButtons.empty())
            k2::SoundTags::Instance()->play(L"simple");
        return L"ok";
    }
    return std::wstring();
}

HUDModalDialog::HUDModalDialog(const std::wstring& caption, const std::wstring& message)
    : HUDModalMessage(caption, message, ScreenId::None)
{
    if (overButtons.size() >= 2) {
        // The dialog undoes the message layout: both buttons show, and the second returns to its
        // document place.
        overButtons[1]->xOffset = 0.0f;
        overButtons[0]->visible = true;
    }
}

std::wstring HUDModalDialog::click(int x, int y)
{
    // Without buttons any click declines, so the dialog never holds the game. One
    // button stands first, where cancel does, whatever the damaged layout calls it.
    if (overButtons.empty()) {
        k2::SoundTags::Instance()->play(L"simple");
        return L"cancel";
    }
    if (overButtons.size() == 1)
        return ButtonOverWindow::click(x, y).empty() ? std::wstring() : L"cancel";
    return ButtonOverWindow::click(x, y);
}

// The first button cancels and the second confirms; buttons after those two and misses do nothing.
void HUDModalDialog::onMouseReleased(int x, int y)
{
    if (overButtons.empty()) {
        onCancel();
        return;
    }
    if (overButtons.size() == 1) {
        if (overButtons[0]->hitTest(x, y))
            onCancel();
        return;
    }
    for (size_t i = 0; i < overButtons.size(); ++i) {
        if (!overButtons[i]->hitTest(x, y))
            continue;
        if (i == 0) {
            onCancel();
            return;
        }
        if (i == 1) {
            onConfirm();
            return;
        }
    }
}

HUDConfirmProfileDeletionDialog::HUDConfirmProfileDeletionDialog()
    : HUDModalDialog(Text(L"profile_delete_caption"), Text(L"profile_delete_message"))
{
}

void HUDConfirmProfileDeletionDialog::onConfirm()
{
    // The dialog closes before the profile goes, and the top HUD window then refreshes to show the
    // new state.
    close();
    TDMap* map = CurrentLevel();
    if (!map)
        return;
    if (map->progress())
        map->progress()->deleteProfile();
    if (HUDWindow* top = map->hud() ? map->hud()->topWindow() : nullptr)
        top->refresh();
}

HUDConfirmProfileResetDialog::HUDConfirmProfileResetDialog()
    : HUDModalDialog(Text(L"profile_reset_caption"), Text(L"profile_reset_message"))
{
}

void HUDConfirmProfileResetDialog::onConfirm()
{
    if (TDMap* map = CurrentLevel()) {
        if (map->hud())
            map->hud()->popWindow();
        // No progress object counts as saved; the menu and stats are reset even when saving fails,
        // and the player is then told through a message box.
        const bool saved = !map->progress() || map->progress()->resetProfile();
        if (map->hud())
            map->hud()->showMainMenu();
        if (TDPlayerStats* stats = map->stats())
            stats->resetProfile();
        if (!saved) {
            GE_LOG(
                L"The reset of the profile '%s' could not be saved; the player is told that the next start "
                L"finds the progress as it was.\n")
                << file::Profiles::Instance()->currentName();
            (void)SorvanDialog::ShowModal(
                new TMessageBox(L"profile_reset_unsaved", L"")); // logged if refused
        }
    }
    close();
}

HUDConfirmTutorialCancelDialog::HUDConfirmTutorialCancelDialog()
    : HUDModalDialog(Text(L"tutorial_skip_caption"), Text(L"tutorial_skip_message"))
{
}

void HUDConfirmTutorialCancelDialog::onConfirm()
{
    // Both answers clear skipPending: confirming disables the tutorial and clears its overlay, and
    // cancelling shows it again.
    close();
    TDTutorial* tutorial = TDTutorial::Instance();
    tutorial->skipPending = 0;
    tutorial->disable();
    tutorial->clearOverlay();
}

void HUDConfirmTutorialCancelDialog::onCancel()
{
    close();
    TDTutorial* tutorial = TDTutorial::Instance();
    tutorial->skipPending = 0;
    tutorial->visible = 1;
}
