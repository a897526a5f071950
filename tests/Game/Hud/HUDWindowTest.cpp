/*
 * Tests for reading screen documents and for the HUD buttons built from them. Each window test
 * first writes a layered document with hudtest::WriteDocument or WriteRaw, then builds an
 * HUDWindow from the same path, so the file must exist before the constructor runs. The window's
 * fields and its hitTest, click, onMouseMove and update calls are then checked against the numbers
 * written. HUDButtonOver gets the same check against a document opened with OpenScreenDocument.
 * HUDLayerButton and ColorFromArgb are tested on values built in place. A LogCapture is opened
 * before any call whose messages a test counts.
 */
#include "Source/TD/Hud/HUDWindow.h"
#include "Core/File/ImageContainer.h"
#include "Framework/Layer/ImageLayer.h"
#include "Source/TD/Hud/HUDButtonOver.h"
#include "Source/TD/Hud/HUDLayerButton.h"
#include "Source/TD/Hud/TDButtonFrame.h"
#include "tests/Game/Hud/ScreenDocument.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using hudtest::Layer;

namespace {

// Pictures at the top (listed out of drawing order), buttons at two depths, text
// places with and without an extension, and a layer two levels under "text/".
const std::vector<Layer> kScreen = {
    {"front", 0, 0, 100, 100, 5},           {"back", 0, 0, 800, 600, 1},
    {"button/play", 100, 200, 50, 20, 2},   {"button/menu/deep/quit.png", 300, 200, 40, 40, 3},
    {"text/caption", 0, 0, 400, 60, 4},     {"text/score.png", 10, 300, 200, 30, 6},
    {"text/nested/ignored", 0, 0, 1, 1, 7},
};

} // namespace

TEST(ScreenWindow, ReadsPicturesButtonsAndTextPlacesByLayerName)
{
    hudtest::WriteDocument("td/hudtest_screen", kScreen);
    HUDWindow window(L"td/hudtest_screen");

    // Only "front" (index 5) and "back" (index 1) sit outside button/ and text/, and they are
    // listed front first, so sorting must swap them.
    ASSERT_EQ(window.images.size(), 2u);
    EXPECT_EQ(window.images[0]->mName, L"back") << "pictures are sorted by layer index";
    EXPECT_EQ(window.images[1]->mName, L"front");

    ASSERT_EQ(window.buttons.size(), 2u);
    EXPECT_EQ(window.buttons[0]->mName, L"play");
    // The deep button takes its name from the last part of its path, "quit.png", with the
    // extension dropped.
    EXPECT_EQ(window.buttons[1]->mName, L"quit") << "deep buttons are named after their file, no extension";
    EXPECT_EQ(window.buttons[1]->mX, 300.0f);

    // Three layers lie under text/, but "text/nested/ignored" is two levels down, so two places
    // remain.
    ASSERT_EQ(window.textAnchors.size(), 2u) << "only direct children of text/ are places";
    EXPECT_EQ(window.textAnchors.count(L"caption"), 1u);
    ASSERT_EQ(window.textAnchors.count(L"score"), 1u);
    // The place keeps the layer's y of 300 under its name with the extension dropped.
    EXPECT_EQ(window.textAnchors[L"score"]->mY, 300.0f);
    EXPECT_EQ(window.alive, 1);
    EXPECT_EQ(window.drawLayer, 0);
}

TEST(ScreenWindow, HitTestAndClickAnswerByRectangleEdgesIncluded)
{
    hudtest::WriteDocument("td/hudtest_screen", kScreen);
    HUDWindow window(L"td/hudtest_screen");
    // Button "play" spans x 100..150, y 200..220.
    struct Case {
        // `hit` is the index that hitTest returns, or -1 for a miss; `click` is the button name
        // that click returns, or empty.
        int x, y, hit;
        const wchar_t* click;
    } cases[] = {
        {100, 200, 0, L"play"}, // top-left corner
        {150, 220, 0, L"play"}, // bottom-right corner
        {125, 210, 0, L"play"}, {151, 210, -1, L""}, {99, 210, -1, L""},
        {320, 220, 1, L"quit"}, {0, 0, -1, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(window.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(window.click(c.x, c.y), c.click) << c.x << "," << c.y;
    }

    // Hiding changes clicks only; hitTest still reports the button by its index.
    window.buttons[0]->mVisible = false;
    EXPECT_EQ(window.hitTest(125, 210), 0) << "the hit test finds hidden buttons";
    EXPECT_EQ(window.click(125, 210), L"") << "a click does not";
    EXPECT_EQ(window.findButton(L"quit"), window.buttons[1]);
    EXPECT_EQ(window.findButton(L"Quit"), nullptr) << "names are case-sensitive";
}

TEST(ScreenWindow, EdgesAreHitsButNotHovers)
{
    hudtest::WriteDocument("td/hudtest_screen", kScreen);
    HUDWindow window(L"td/hudtest_screen");
    TDButtonFrame* play = window.buttons[0];
    // x 100 is play's left edge: it counts as a hit but not as a hover, which needs a point
    // strictly inside.
    window.onMouseMove(100, 210);
    EXPECT_EQ(play->hovered, 0);
    EXPECT_EQ(window.pointerX, 100.0f);
    window.onMouseMove(101, 210);
    EXPECT_EQ(play->hovered, 1);

    // Hover zoom: up at 0.5 per second to 1.1, down at 1.0 per second to 1.0.
    window.update(0.1f);
    // Growing at 0.5 per second, 0.1 s gives 1.0 + 0.05 = 1.05. The next 1.0 s would reach 1.55
    // but stops at 1.1.
    EXPECT_FLOAT_EQ(play->scale, 1.05f);
    window.update(1.0f);
    EXPECT_FLOAT_EQ(play->scale, 1.1f);
    window.onMouseMove(0, 0);
    window.update(0.05f);
    // Shrinking at 1.0 per second, 0.05 s gives 1.1 - 0.05 = 1.05. The next second stops at 1.0.
    EXPECT_FLOAT_EQ(play->scale, 1.05f);
    window.update(1.0f);
    EXPECT_FLOAT_EQ(play->scale, 1.0f);
    // The clock sums every update step: 0.1 + 1.0 + 0.05 + 1.0 = 2.15.
    EXPECT_FLOAT_EQ(window.time, 2.15f);
}

TEST(ScreenWindow, TextsKeepTheOrderOfTheirFirstSetting)
{
    HUDWindow window;
    window.setText(L"a", L"1");
    window.setText(L"b", L"2");
    // Setting "a" again replaces its value where it stands, so it stays first.
    window.setText(L"a", L"3");
    ASSERT_EQ(window.texts.size(), 2u);
    EXPECT_EQ(window.texts[0].first, L"a");
    EXPECT_EQ(window.texts[0].second, L"3");
    EXPECT_EQ(*window.findText(L"b"), L"2");
    // findText returns a pointer, or nullptr for a key never set.
    EXPECT_EQ(window.findText(L"c"), nullptr);
}

TEST(ScreenWindow, ZoomPullsPlacesTowardTheViewCentre)
{
    HUDWindow window;
    window.scale = 0.5f;
    window.offsetX = 10.0f;
    // Without a level the view rectangle is (0, 0, 0, 0): the pivot is the origin.
    math::Transform2D t = window.placement(100.0f, 40.0f);
    float x = 0.0f, y = 0.0f;
    t.TransformPoint(&x, &y);
    // These numbers fit an offset added before the halving: (100 + 10) × 0.5 = 55, and 40 × 0.5 =
    // 20.
    EXPECT_FLOAT_EQ(x, 55.0f);
    EXPECT_FLOAT_EQ(y, 20.0f);
}

TEST(ScreenWindow, DamagedOrMissingDocumentsGiveWhatCouldBeRead)
{
    {
        LogCapture log;
        HUDWindow window(L"td/hudtest_nothing_here");
        EXPECT_TRUE(window.images.empty());
        EXPECT_EQ(window.hitTest(0, 0), -1);
        EXPECT_EQ(window.click(0, 0), L"");
        // A missing document is logged once under its name and leaves a window that is empty but
        // usable.
        EXPECT_EQ(log.Count(L"hudtest_nothing_here"), 1) << log.text;
    }
    {
        // A nameless entry ends the list: the layers before it are read.
        hudtest::WriteRaw("td/hudtest_damaged", "<Layers><Layer name=\"button/ok\" width=\"5\" height=\"5\"/>"
                                                "<Layer x=\"1\"/><Layer name=\"back\"/></Layers>");
        HUDWindow window(L"td/hudtest_damaged");
        ASSERT_EQ(window.buttons.size(), 1u);
        // (5, 5) is the far corner of the 5 × 5 button, and the edges count as hits.
        EXPECT_EQ(window.click(5, 5), L"ok");
        EXPECT_TRUE(window.images.empty());
    }
    {
        LogCapture log;
        // The document is cut off inside its first element, so nothing is read and at least one
        // line is logged.
        hudtest::WriteRaw("td/hudtest_damaged", "<Layers><Layer name=\"back\"");
        HUDWindow window(L"td/hudtest_damaged");
        EXPECT_TRUE(window.images.empty());
        EXPECT_GE(log.Lines(), 1);
    }
}

TEST(ButtonOver, StyleAndCommandFromTheFolderName)
{
    hudtest::WriteDocument("td/hudtest_buttons", {{"button/b2_normal", 0, 0, 80, 30},
                                                  {"button/b2_over", 0, 0, 80, 30},
                                                  {"button/b2_play/pos", 100, 50, 80, 30},
                                                  {"button/b2_play/label", 110, 55, 60, 20},
                                                  {"button/b2_bare/pos", 100, 150, 80, 30}});
    std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(L"td/hudtest_buttons", L"test");
    ASSERT_TRUE(document);
    // From the folder "b2_play", "b2" picks the b2_normal and b2_over pictures and "play" becomes
    // the command. "pos" gives the hit area and "label" gives labelRect.
    HUDButtonOver play(document.get(), L"b2_play");
    EXPECT_EQ(play.name, L"play");
    EXPECT_EQ(play.normalFrame->mName, L"b2_normal");
    EXPECT_EQ(play.overFrame->mName, L"b2_over");
    EXPECT_TRUE(play.hasLabel);
    EXPECT_EQ(play.labelRect[0], 110.0f);
    HUDButtonOver bare(document.get(), L"b2_bare");
    EXPECT_FALSE(bare.hasLabel);

    // Hit area: 100..180 x 50..80, moved with the offset.
    EXPECT_TRUE(play.hitTest(100, 50));
    EXPECT_TRUE(play.hitTest(180, 80));
    EXPECT_FALSE(play.hitTest(181, 60));
    play.xOffset = 100.0f;
    // An xOffset of 100 moves the hit area to 200..280, so 150 misses and 250 hits.
    EXPECT_FALSE(play.hitTest(150, 60));
    EXPECT_TRUE(play.hitTest(250, 60));
    play.xOffset = 0.0f;

    EXPECT_TRUE(play.onPress(120, 60));
    EXPECT_EQ(play.pressed, 1);
    play.onRelease(0, 0);
    EXPECT_EQ(play.pressed, 0) << "any release lets go";
    // A press outside the hit area is refused.
    EXPECT_FALSE(play.onPress(0, 0));

    // 0.2 s of hover zooms to 1.1; leaving shrinks back in 0.1 s.
    play.onHover(120, 60);
    play.update(0.2f);
    // Reaching 1.1 in 0.2 s means growing at 0.5 per second. Falling back in 0.1 s means shrinking
    // at 1.0 per second.
    EXPECT_FLOAT_EQ(play.scale, 1.1f);
    play.onHover(0, 0);
    play.update(0.1f);
    EXPECT_FLOAT_EQ(play.scale, 1.0f);

    play.visible = false;
    EXPECT_FALSE(play.hitTest(120, 60)) << "a hidden button is never hit";
}

TEST(ButtonOver, MissingPlacementGivesAButtonThatIsNeverHit)
{
    hudtest::WriteDocument("td/hudtest_buttons", {{"button/b2_normal", 0, 0, 80, 30}});
    std::unique_ptr<file::ImageContainer> document = OpenScreenDocument(L"td/hudtest_buttons", L"test");
    LogCapture log;
    HUDButtonOver button(document.get(), L"b2_gone");
    // The name comes from the folder alone, so it survives a missing "pos" layer.
    EXPECT_EQ(button.name, L"gone");
    EXPECT_FALSE(button.hitTest(40, 15));
    EXPECT_EQ(log.Count(L"Screen button 'b2_gone'"), 2) << log.text; // placement and the over picture
}

TEST(DocumentUtilities, ColorFromArgb)
{
    // The alpha byte 0x80 gives 128/255, the red byte 0xFF gives 1, and green and blue are zero.
    const math::Point4 c = ColorFromArgb(0x80FF0000u);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_FLOAT_EQ(c.w, 128.0f / 255.0f);
}

TEST(LayerButton, PicturesCentredAndTheReverseZoomRates)
{
    TDFrameEntry normal, over;
    normal.mWidth = 100.0f;
    normal.mHeight = 40.0f;
    over.mWidth = 120.0f;
    over.mHeight = 50.0f;
    {
        HUDLayerButton button(&normal, &over, L"Skip");
        EXPECT_EQ(button.children.size(), 3u);
        // Each picture is centred on the button: half of 100 wide is -50, and half of 50 high is
        // -25.
        EXPECT_FLOAT_EQ(button.normalLayer->position.x, -50.0f);
        EXPECT_FLOAT_EQ(button.overLayer->position.y, -25.0f);
        button.hovered = true;
        button.update(0.05f);
        // The rates here are the window's rates reversed: growing at 1.0 per second, 0.05 s gives
        // 1.05.
        EXPECT_FLOAT_EQ(button.scale, 1.05f) << "grows at dt";
        button.update(1.0f);
        EXPECT_FLOAT_EQ(button.scale, 1.1f);
        button.hovered = false;
        button.update(0.1f);
        // Shrinking at 0.5 per second, 0.1 s gives 1.1 - 0.05 = 1.05. The drawable's x scale
        // follows the same value.
        EXPECT_FLOAT_EQ(button.scale, 1.05f) << "shrinks at half of dt";
        EXPECT_FLOAT_EQ(button.Drawable::scale.x, 1.05f);
    }
    HUDLayerButton bare(nullptr, nullptr, L"");
    // With both pictures null, the button still has three children.
    EXPECT_EQ(bare.children.size(), 3u);
}
