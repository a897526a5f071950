/*
 * Tests the modal message, modal dialog and in-game menu screens, each built from a layout
 * document of named layers that the test writes first. WriteMessageDocument or
 * hudtest::WriteDocument lays out the layers, the screen is then constructed, and the checks cover
 * which buttons, texts and images it holds and what click, hitTest and the mouse handlers return.
 * RecordingDialog stands in for a real dialog: it counts its confirm and cancel callbacks, so
 * release handling can be checked without any other screen.
 */
#include "Source/TD/Hud/HUD.h"
#include "Source/TD/Hud/HUDIngameMenu.h"
#include "Source/TD/Hud/HUDModalMessage.h"
#include "tests/Game/Hud/ScreenDocument.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using hudtest::Layer;

namespace {

// "td/data/mm" with the given button folders, each 100 x 40, one below the other
// unless `overlap`.
void WriteMessageDocument(const std::vector<std::string>& folders, bool overlap = false)
{
    // These fixed layers are written on every call: the background, the input picture, the caption
    // and message anchors, and the b1 normal and over frames that all buttons share.
    std::vector<Layer> layers = {{"back", 0, 0, 600, 300},
                                 {"input", 0, 0, 10, 10},
                                 {"text/caption", 0, 0, 600, 50},
                                 {"text/message", 0, 60, 600, 100},
                                 {"button/b1_normal", 0, 0, 100, 40},
                                 {"button/b1_over", 0, 0, 100, 40}};
    // Buttons start at y 200 and step by 50, so the first spans 200 to 240 and the second 250 to
    // 290. That is why (150,220) hits the first button and (150,270) hits the second.
    int y = 200;
    for (const std::string& folder : folders) {
        layers.push_back({"button/" + folder + "/pos", 100, y, 100, 40});
        layers.push_back({"button/" + folder + "/label", 110, y + 5, 80, 30});
        // With overlap set, every button stays at y 200 and all of them share one rectangle.
        if (!overlap)
            y += 50;
    }
    hudtest::WriteDocument("td/data/mm", layers);
}

// Both callbacks call close() after counting, which the tests observe as alive dropping from 1 to
// 0.
struct RecordingDialog : HUDModalDialog {
    RecordingDialog() : HUDModalDialog(L"c", L"m") {}
    void onConfirm() override
    {
        ++confirms;
        close();
    }
    void onCancel() override
    {
        ++cancels;
        close();
    }
    int confirms = 0, cancels = 0;
};

} // namespace

TEST(ModalMessage, ShowsTheSecondButtonShiftedAndHidesTheFirst)
{
    WriteMessageDocument({"b1_cancel", "b1_ok"});
    HUDModalMessage message(L"Caption", L"Text", ScreenId::None);
    EXPECT_EQ(message.drawLayer, 1);
    EXPECT_TRUE(message.buttons.empty()) << "plain frames make way for the style buttons";
    ASSERT_EQ(message.overButtons.size(), 2u);
    EXPECT_EQ(*message.findText(L"caption"), L"Caption");
    EXPECT_EQ(*message.findText(L"message"), L"Text");
    // Only the image named input is expected hidden; every other image stays visible.
    for (const TDFrameEntry* image : message.images)
        EXPECT_EQ(image->mVisible, image->mName != L"input") << "the input picture is hidden";

    // The second button normally spans x 100 to 200 at y 250 to 290. Shifted 120 to the right it
    // spans 220 to 320, so 270 hits it, 330 misses it, and its unshifted place at 150 is empty.
    struct Case {
        int x, y;
        const wchar_t* name;
    } cases[] = {
        {150, 220, L""},   // the hidden first button
        {150, 270, L""},   // the second button's own place
        {270, 270, L"ok"}, // 120 to the right
        {330, 270, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message.click(c.x, c.y), c.name) << c.x << "," << c.y;
}

TEST(ModalMessage, ShortDocumentsStillGiveAWindowThatCloses)
{
    LogCapture log;
    // Whatever the one button left is called, a dialog's only answer is no: a damaged
    // layout never turns one click into a reset.
    for (const char* only : {"b1_close", "b1_ok"}) {
        SCOPED_TRACE(only);
        WriteMessageDocument({only});
        HUDModalMessage message(L"c", L"m", ScreenId::None);
        // With a single button, the message answers ok whichever folder name is used, while the
        // dialog below answers cancel.
        EXPECT_EQ(message.click(150, 220), L"ok") << "a message's one button closes it";
        EXPECT_EQ(message.click(500, 20), L"");
        RecordingDialog dialog;
        EXPECT_EQ(dialog.click(150, 220), L"cancel");
        EXPECT_EQ(dialog.click(500, 20), L"");
        // A release outside the button's rectangle must neither call a callback nor close the
        // dialog.
        dialog.onMouseReleased(500, 20);
        EXPECT_EQ(dialog.alive, 1) << "a release beside the button";
        dialog.onMouseReleased(150, 220);
        EXPECT_EQ(dialog.cancels, 1);
        EXPECT_EQ(dialog.confirms, 0);
        EXPECT_EQ(dialog.alive, 0);
    }
    // An empty folder list leaves only the fixed layers, so neither screen has any button at all.
    WriteMessageDocument({});
    {
        HUDModalMessage message(L"c", L"m", ScreenId::None);
        EXPECT_EQ(message.click(500, 20), L"ok") << "without buttons any click confirms";
        RecordingDialog dialog;
        EXPECT_EQ(dialog.click(1, 1), L"cancel");
        dialog.onMouseReleased(1, 1);
        EXPECT_EQ(dialog.cancels, 1);
        EXPECT_EQ(dialog.alive, 0);
    }
    // Six screens are built from short documents here (two per loop pass plus two), so at least
    // six log lines naming the path are required.
    EXPECT_GE(log.Count(L"td/data/mm"), 6) << log.text;
}

TEST(ModalDialog, FirstButtonCancelsSecondConfirmsLaterOnesPass)
{
    // The third button spans y 300 to 340, so the release at (150,320) lands on it.
    WriteMessageDocument({"b1_cancel", "b1_ok", "b1_third"});
    RecordingDialog dialog;
    EXPECT_EQ(dialog.click(150, 220), L"cancel") << "both buttons are shown in a dialog";
    EXPECT_EQ(dialog.click(150, 270), L"ok");
    dialog.onMouseReleased(150, 320);
    EXPECT_EQ(dialog.confirms + dialog.cancels, 0) << "a third button does nothing";
    EXPECT_EQ(dialog.alive, 1);
    dialog.onMouseReleased(150, 270);
    EXPECT_EQ(dialog.confirms, 1);

    // Both buttons now sit at y 200 to 240, and a release at (150,220) is inside both of them.
    WriteMessageDocument({"b1_cancel", "b1_ok"}, true);
    RecordingDialog overlapping;
    overlapping.onMouseReleased(150, 220);
    EXPECT_EQ(overlapping.cancels, 1) << "the earlier button wins";
    EXPECT_EQ(overlapping.confirms, 0);
}

TEST(IngameMenu, ButtonsFromFoldersAndTheIconAboveThem)
{
    // The resume and mmenu buttons share y 100 to 150 and options spans 200 to 250. The two
    // caption layers map to the same key.
    hudtest::WriteDocument("td/data/ingame", {{"back", 0, 0, 600, 500, 1},
                                              {"main_menu_ico", 10, 10, 50, 50, 2},
                                              {"button/b3_normal", 0, 0, 200, 50},
                                              {"button/b3_over", 0, 0, 200, 50},
                                              {"button/b3_resume/pos", 100, 100, 200, 50},
                                              {"button/b3_mmenu/pos", 100, 100, 200, 50},
                                              {"button/b3_options/pos", 100, 200, 200, 50},
                                              {"text/caption.png", 0, 0, 600, 60},
                                              {"text/caption", 0, 0, 500, 60}});
    HUDIngameMenu menu;
    ASSERT_EQ(menu.overButtons.size(), 3u);
    EXPECT_EQ(menu.overButtons[0]->name, L"resume") << "document order";
    EXPECT_EQ(menu.overButtons[0]->label, L"b3_resume") << "labels are keyed by the whole folder name";
    EXPECT_EQ(menu.click(150, 120), L"resume") << "of two overlapping buttons the first wins";
    EXPECT_EQ(menu.click(150, 220), L"options");
    // y 180 falls between the first pair's bottom at 150 and the options top at 200.
    EXPECT_EQ(menu.click(150, 180), L"") << "between buttons";
    EXPECT_EQ(menu.hitTest(150, 120), -1) << "the plain frames are gone from the button group";
    ASSERT_EQ(menu.textAnchors.count(L"caption"), 1u);
    EXPECT_EQ(menu.textAnchors[L"caption"]->mWidth, 500.0f) << "the later layer of one key wins";
    ASSERT_NE(menu.findText(L"caption"), nullptr);
    for (const TDFrameEntry* image : menu.images)
        EXPECT_EQ(image->mVisible, image->mName != L"main_menu_ico");

    // Hover and press reach the style buttons; the over picture shows while held.
    menu.onMouseMove(150, 220);
    // Index 2 is options in document order, and (150,220) lies inside it.
    EXPECT_EQ(menu.overButtons[2]->hovered, 1);
    EXPECT_EQ(menu.pointerX, 150.0f);
    menu.onMousePressed(150, 220);
    EXPECT_EQ(menu.overButtons[2]->pressed, 1);
    // The release is far from the button, yet it still clears the pressed state.
    menu.onMouseReleased(0, 0);
    EXPECT_EQ(menu.overButtons[2]->pressed, 0);
}
