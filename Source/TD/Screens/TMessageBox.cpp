/*
 * Builds a message box from the "td/data/mm" skin: a background, a localised text, and one or two
 * skinned buttons whose clicks this box receives as their listener. With no command it shows a
 * single OK. With a command it shows OK and Cancel, and OK hides the box before handing the
 * command on.
 */
#include "Source/TD/Screens/TMessageBox.h"
#include "Source/TD/Audio/SoundTags.h"
#include "Source/TD/Hud/HUDDocument.h"
#include "Source/TD/Screens/SorvanButton.h"
#include "Source/TD/World/TDMap.h"

TMessageBox::TMessageBox(const std::wstring& textKey, const std::wstring& command)
    : textKey(textKey), command(command)
{
}

GEResultEnum TMessageBox::MakeButton(SorvanButton** out, float x, const std::wstring& labelAnchor,
                                     const std::wstring& labelKey)
{
    if (GEResultEnum result =
            AddSkinButton(out, L"button/b1_normal", L"button/b1_over", L"button/b1_ok/label", this))
        return result;
    (*out)->gui::GameControl::SetPosition(x, 500.0f, 0.0f);
    layer::TextLayer* label = nullptr;
    if (GEResultEnum result = AddText(labelAnchor, labelKey, SkinFont(L"td/data/fonts/main_42_2"), &label))
        return result;
    label->SetPosition(x, 490.0f, 0.0f);
    label->SnapToPixels();
    return GE_OK;
}

GEResultEnum TMessageBox::Init()
{
    if (GEResultEnum result = OpenSkin(L"td/data/mm"))
        return result;
    if (GEResultEnum result = AddNamedLayer(L"back", 0))
        return result;
    if (GEResultEnum result = AddText(L"text/message", textKey, SkinFont(L"td/data/fonts/main_42_3")))
        return result;
    // An information message gets one button at x 512; a confirmation puts OK (secondButton) at
    // 400 and Cancel (firstButton) at 620.
    if (command.empty())
        return MakeButton(&firstButton, 512.0f, L"button/b1_ok/label", L"b1_ok");
    if (GEResultEnum result = MakeButton(&secondButton, 400.0f, L"button/b1_ok/label", L"b1_ok"))
        return result;
    return MakeButton(&firstButton, 620.0f, L"button/b1_cancel/label", L"b1_cancel");
}

GEResultEnum TMessageBox::OnButtonClick(widget::Button* button)
{
    k2::SoundTags::Instance()->play(L"simple");
    // A box that cannot close has logged why; the click still counts.
    if (firstButton && button == static_cast<widget::Button*>(firstButton)) {
        (void)Hide(true);
    } else if (secondButton && button == static_cast<widget::Button*>(secondButton)) {
        (void)Hide(true);
        // The box is hidden before the command runs; with no runCommand and no current level, the
        // command is dropped.
        if (runCommand) {
            runCommand(command);
        } else {
            if (TDMap* map = CurrentLevel())
                map->onMenuCommand(command);
        }
    }
    return GE_OK;
}
