// The skinned buttons, switches, slider and message box, driven through a frame
// manager the way the game drives them: built from a layered-image folder, pressed,
// dragged and released at screen points.
#include "Framework/Layer/ImageLayer.h"
#include "Framework/Widget/FrameManager.h"
#include "Source/TD/Screens/SliderLayer.h"
#include "Source/TD/Screens/SorvanButton.h"
#include "Source/TD/Screens/SorvanSlider.h"
#include "Source/TD/Screens/SorvanSwitchButton.h"
#include "Source/TD/Screens/TMessageBox.h"
#include "tests/Game/Screens/SkinFixture.h"
#include "tests/Render/MemoryTexture.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace {

using skintest::Entry;

// A dialog that shows whatever controls a test adds, and counts the presses that
// reach it (those that no control took).
class TestDialog : public SorvanDialog {
public:
    // The skin folder name is relative, so it resolves inside the suite's temporary working
    // folder, where SetUpTestSuite wrote the layered images.
    GEResultEnum Init() override { return OpenSkin(L"skin"); }
    // The tests expect this to stay at zero after pressing a control, which shows that the control
    // consumed the press before the dialog saw it.
    GEResultEnum OnWidgetMouseDown(const math::Point3&, const layer::OnMouseDown&) override
    {
        ++presses;
        return GE_OK;
    }
    int presses = 0;
};

// Clicked buttons are recorded in order, so a test can check both how many clicks arrived and
// which control sent each one, compared as widget::Button pointers.
struct Clicks : widget::ButtonListener {
    GEResultEnum OnButtonClick(widget::Button* button) override
    {
        clicked.push_back(button);
        return GE_OK;
    }
    std::vector<widget::Button*> clicked;
};

// Records every value reported during a drag or glide, and every value reported on release, in the
// order they arrive.
struct SliderEvents : widget::SliderListener {
    GEResultEnum OnSliderMoved(widget::Slider*, float v) override
    {
        moved.push_back(v);
        return GE_OK;
    }
    GEResultEnum OnSliderReleased(widget::Slider*, float v) override
    {
        released.push_back(v);
        // The release answer comes from refuse, so a test can make the listener reject a release
        // and check that GE_FAIL travels back through the frame manager.
        return refuse;
    }
    std::vector<float> moved, released;
    GEResultEnum refuse = GE_OK;
};

class SkinnedWidgetsTest : public ::testing::Test {
protected:
    // Runs once per suite: the TempFolder changes the working directory first, so both relative
    // skin folders are written inside it. The button images sit at (100, 50) and are 40 by 20, so
    // the button's centre is (120, 60); the switch images have their centre at (420, 60). The
    // bar's centre is (200, 110).
    static void SetUpTestSuite()
    {
        temp = std::make_unique<skintest::TempFolder>("skinned-widgets");
        skintest::WriteSkin("skin", {{"n", 100, 50, 40, 20},
                                     {"h", 100, 50, 40, 20},
                                     {"u", 100, 50, 40, 20},
                                     {"s_sel", 400, 50, 40, 20},
                                     {"s_un", 400, 50, 40, 20},
                                     {"s_hi", 400, 50, 40, 20},
                                     {"s_u", 400, 50, 40, 20},
                                     {"bar", 100, 100, 200, 20},
                                     {"knob", 100, 95, 30, 30},
                                     {"knob31", 100, 95, 31, 30},
                                     {"short_bar", 100, 100, 31, 20},
                                     {"track_back", 90, 90, 220, 40}});
        // Names containing slashes become subfolders, because WriteTga creates each image's parent
        // directories. The back image's centre is x = 200 + 624 / 2 = 512.
        skintest::WriteSkin("td/data/mm", {{"back", 200, 200, 624, 368},
                                           {"text/message", 300, 300, 424, 80},
                                           {"button/b1_normal", 0, 0, 100, 50},
                                           {"button/b1_over", 0, 0, 100, 50},
                                           {"button/b1_ok/label", 0, 0, 100, 50},
                                           {"button/b1_cancel/label", 0, 0, 100, 50}});
    }
    // Destroying the TempFolder restores the previous working directory and then deletes the
    // folder and everything written in it.
    static void TearDownTestSuite() { temp.reset(); }

    // Each test gets a fresh TestDialog shown modally. The zero-time Update lets the manager act
    // on the show before any input is sent, as the message box tests also do before checking the
    // stack.
    void SetUp() override
    {
        dialog = new TestDialog;
        dialog->renderer = &renderer;
        ASSERT_EQ(SorvanDialog::ShowModal(dialog, &manager), GE_OK);
        ASSERT_EQ(manager.Update(0.0f), GE_OK);
    }
    // Only the return value is ignored; the dialogs and controls still get detached.
    void TearDown() override { (void)manager.DetachAll(); } // clean-up only

    // Only sets the shared texture renderer and returns the same pointer, so a control can be
    // created, skinned and initialised in one expression.
    template <class Control> Control* Add(Control* control)
    {
        control->renderer = &renderer;
        return control;
    }
    // Calls widget::Dialog's own AddChild by qualified name, so any AddChild in the derived dialog
    // classes is bypassed.
    void Attach(widget::Widget* control) { ASSERT_EQ(dialog->widget::Dialog::AddChild(control), GE_OK); }

    // Every input helper sends screen coordinates with button 1 and stops the test if the manager
    // returns anything but GE_OK. Code that expects a failure must call the manager directly.
    void Move(float x, float y) { ASSERT_EQ(manager.OnMouseMove({x, y}), GE_OK); }
    void Press(float x, float y) { ASSERT_EQ(manager.OnMouseDown({x, y}, 1), GE_OK); }
    void Drag(float x, float y) { ASSERT_EQ(manager.OnMouseDrag({x, y}), GE_OK); }
    void Release(float x, float y) { ASSERT_EQ(manager.OnMouseUp({x, y}, 1), GE_OK); }

    // Builds a slider from "bar" and a knob image, with an empty third name. It then adds
    // "track_back" with kInsertTrapHits, and wires the listener only when one is given.
    SorvanSlider* MakeSlider(SliderEvents* events, const wchar_t* knob = L"knob")
    {
        auto* slider = Add(new SorvanSlider);
        EXPECT_EQ(slider->Init(dialog->GetContainer(), L"bar", knob, L""), GE_OK);
        EXPECT_EQ(slider->InsertNamedLayer(L"track_back", gui::kInsertTrapHits), GE_OK);
        if (events)
            slider->sliderListener = events;
        Attach(slider);
        return slider;
    }

    static inline std::unique_ptr<skintest::TempFolder> temp;
    test::TextureRender renderer;
    widget::FrameManager manager;
    TestDialog* dialog = nullptr;
};

// Each case builds a control with one image name empty, or with a bar too narrow for the knob. It
// must fail and log exactly one line. A new LogCapture is made per case, so the counts don't add
// up across cases.
TEST_F(SkinnedWidgetsTest, ControlsWithoutTheirImagesAreRefusedWithOneLogLine)
{
    struct Case {
        const char* what;
        std::function<GEResultEnum(file::ImageContainer*)> build;
    };
    const std::vector<Case> cases = {
        {"button, empty normal",
         [this](auto* c) {
             auto made = std::make_unique<SorvanButton>();
             made->renderer = &renderer;
             return made->Init(c, L"", L"h", L"u");
         }},
        {"button, empty highlight",
         [this](auto* c) {
             auto made = std::make_unique<SorvanButton>();
             made->renderer = &renderer;
             return made->Init(c, L"n", L"", L"u");
         }},
        {"switch, empty selected",
         [this](auto* c) {
             auto made = std::make_unique<SorvanSwitchButton>();
             made->renderer = &renderer;
             return made->Init(c, L"s_un", L"s_hi", L"", L"s_u");
         }},
        {"slider, empty knob",
         [this](auto* c) {
             auto made = std::make_unique<SorvanSlider>();
             made->renderer = &renderer;
             return made->Init(c, L"bar", L"", L"");
         }},
        {"slider, no track",
         [this](auto* c) {
             auto made = std::make_unique<SorvanSlider>();
             made->renderer = &renderer;
             // The bar is 31 wide and the knob 30 wide, which leaves the knob almost no room to
             // travel.
             return made->Init(c, L"short_bar", L"knob", L"");
         }},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(c.build(dialog->GetContainer()), GE_FAIL) << c.what;
        EXPECT_EQ(log.Lines(), 1) << c.what << ": " << std::string(log.text.begin(), log.text.end());
    }
}

// The first press is dragged off the button and released far away, so no click is reported and the
// button returns to normal. The second press is released over the button, so one click is reported
// and the button stays in the over state because the pointer is still on it.
TEST_F(SkinnedWidgetsTest, ButtonClicksOnlyWhenReleasedOverIt)
{
    Clicks clicks;
    auto* button = Add(new SorvanButton);
    ASSERT_EQ(button->Init(dialog->GetContainer(), L"n", L"h", L"u"), GE_OK);
    button->buttonListener = &clicks;
    Attach(button);
    EXPECT_FLOAT_EQ(button->gui::GameControl::position.x, 120.0f);
    EXPECT_FLOAT_EQ(button->gui::GameControl::position.y, 60.0f);

    Move(120, 60);
    Press(120, 60);
    EXPECT_EQ(button->visualState, widget::kButtonPressed);
    Drag(600, 400);
    Release(600, 400);
    EXPECT_TRUE(clicks.clicked.empty());
    EXPECT_EQ(button->visualState, widget::kButtonNormal);

    Move(120, 60);
    Press(120, 60);
    Release(120, 60);
    ASSERT_EQ(clicks.clicked.size(), 1u);
    EXPECT_EQ(clicks.clicked[0], static_cast<widget::Button*>(button));
    EXPECT_EQ(button->visualState, widget::kButtonOver);
    EXPECT_EQ(dialog->presses, 0);
}

TEST_F(SkinnedWidgetsTest, ButtonHoverAndPressAnimation)
{
    auto* button = Add(new SorvanButton);
    ASSERT_EQ(button->Init(dialog->GetContainer(), L"n", L"h", L"u"), GE_OK);
    Attach(button);
    // Taken as the normal and highlight layers in the order the names were passed to Init.
    layer::Layer* normal = button->GetState(0);
    layer::Layer* highlight = button->GetState(1);

    struct Row {
        int state;
        float dt;
        float hover, normalOpacity, highlightOpacity, scale;
    };
    // Hover rises at 3/s, press at 5/s; the normal image fades only in the last tenth.
    const Row rows[] = {
        {widget::kButtonOver, 0.3f, 0.9f, 1.0f, 0.9f, 1.0f},
        {widget::kButtonOver, 1.0f / 60.0f, 0.95f, 0.5f, 0.95f, 1.0f},
        {widget::kButtonPressed, 0.2f, 1.0f, 0.0f, 1.0f, 0.95f},
        {widget::kButtonNormal, 0.4f, 0.0f, 1.0f, 0.0f, 1.0f}, // a step beyond 1/3 s snaps
    };
    // Rows run in sequence on the same button, so each row starts from the previous row's values.
    // Example: hover goes 0 to 0.9 in 0.3 s at 3/s, then 0.95 after 1/60 s. At 0.95 the normal
    // image is (1 - 0.95) / 0.1 = 0.5 opaque. Setting visualState directly drives the animation
    // without any input.
    for (const Row& row : rows) {
        button->visualState = row.state;
        EXPECT_EQ(button->OnUpdate(row.dt), GE_OK);
        EXPECT_NEAR(button->hover, row.hover, 1e-4f) << row.state;
        EXPECT_NEAR(normal->opacity, row.normalOpacity, 1e-3f) << row.state;
        EXPECT_NEAR(highlight->opacity, row.highlightOpacity, 1e-4f) << row.state;
        EXPECT_NEAR(button->gui::GameControl::scale.x, row.scale, 1e-4f) << row.state;
    }
    // A resting button does not touch its transform.
    button->gui::GameControl::transformChanged = false;
    // Once the last row has snapped the button to hover 0 and scale 1, a further update leaves the
    // transform flag as it was.
    EXPECT_EQ(button->OnUpdate(0.1f), GE_OK);
    EXPECT_FALSE(button->gui::GameControl::transformChanged);
}

// Twelve steps of 1/60 s, 0.2 s in all, are enough for the selected image to reach full opacity
// and the other two to fade out. While the switch is selected, a full press and release at its
// centre reports no click and does not reach the dialog. After deselecting, the same gesture
// clicks straight away, with no update in between.
TEST_F(SkinnedWidgetsTest, SelectedSwitchShowsOnlyItsImageAndSwallowsPresses)
{
    Clicks clicks;
    auto* toggle = Add(new SorvanSwitchButton);
    ASSERT_EQ(toggle->Init(dialog->GetContainer(), L"s_un", L"s_hi", L"s_sel", L"s_u"), GE_OK);
    toggle->buttonListener = &clicks;
    Attach(toggle);

    toggle->SetSelected(true);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(toggle->OnUpdate(1.0f / 60.0f), GE_OK);
    EXPECT_FLOAT_EQ(toggle->GetState(SorvanSwitchButton::kSelected)->opacity, 1.0f);
    EXPECT_NEAR(toggle->GetState(SorvanSwitchButton::kUnselected)->opacity, 0.0f, 1e-5f);
    EXPECT_NEAR(toggle->GetState(SorvanSwitchButton::kHighlight)->opacity, 0.0f, 1e-5f);

    Move(420, 60);
    Press(420, 60);
    Release(420, 60);
    EXPECT_TRUE(clicks.clicked.empty());
    EXPECT_EQ(dialog->presses, 0);

    toggle->SetSelected(false);
    Move(420, 60);
    Press(420, 60);
    Release(420, 60);
    EXPECT_EQ(clicks.clicked.size(), 1u);
}

TEST_F(SkinnedWidgetsTest, SliderMapsValuesToTheTrack)
{
    auto* slider = MakeSlider(nullptr);
    // Bar (100, 100, 200 wide), knob 30 wide: the control's origin is (200, 110), the
    // track runs from -85 to 83 in its space.
    EXPECT_FLOAT_EQ(slider->trackStart, -85.0f);
    // The track is 168 long, so a value maps to x = -85 + 168 * v. For example, 0.25 gives -43 and
    // 0.5 gives -1.
    EXPECT_FLOAT_EQ(slider->trackEnd, 83.0f);
    EXPECT_FLOAT_EQ(slider->value, 1.0f) << "a fresh slider shows the maximum";
    EXPECT_FLOAT_EQ(slider->knobHolder->position.x, 83.0f);

    const std::pair<float, float> rows[] = {{0.0f, -85.0f}, {0.25f, -43.0f}, {0.5f, -1.0f}, {1.0f, 83.0f}};
    for (const auto& [v, x] : rows) {
        ASSERT_EQ(slider->OfferValue(v), GE_OK);
        EXPECT_FLOAT_EQ(slider->knobHolder->position.x, x) << v;
        // The bar's source width is the knob's distance from the bar's left edge at -100. For
        // example, a knob at -85 shows 15 pixels of bar.
        EXPECT_FLOAT_EQ(slider->bar->source[2], x + 100.0f) << "the bar fills up to the knob";
    }
    // When minimum equals maximum, the knob is placed at the start of the track.
    slider->maximum = slider->minimum = 0.5f;
    slider->OnValueChanged();
    EXPECT_FLOAT_EQ(slider->knobHolder->position.x, -85.0f);

    auto* odd = MakeSlider(nullptr, L"knob31");
    // A 31-wide knob gives a half width of 15, so odd widths round down.
    EXPECT_FLOAT_EQ(odd->halfKnobWidth, 15.0f);
}

TEST_F(SkinnedWidgetsTest, DraggingTheKnobPinsAtTheEndsAndReportsOnRelease)
{
    SliderEvents events;
    auto* slider = MakeSlider(&events);
    // The knob rests at 83, which is screen x 283, so this press lands 2 to the right of its
    // holder. Dragging far past either end pins the value to 1 and then to 0.
    Move(285, 110);
    Press(285, 110); // on the knob, 2 right of its holder
    Drag(600, 110);
    Drag(0, 110);
    ASSERT_EQ(events.moved.size(), 2u);
    EXPECT_FLOAT_EQ(events.moved[0], 1.0f);
    EXPECT_FLOAT_EQ(events.moved[1], 0.0f);
    EXPECT_TRUE(events.released.empty()) << "dragging reports no release";
    Release(0, 110);
    ASSERT_EQ(events.released.size(), 1u);
    EXPECT_FLOAT_EQ(events.released[0], 0.0f);
    EXPECT_FLOAT_EQ(slider->value, 0.0f);

    // A listener that refuses leaves the value where it was; the knob has moved.
    events.refuse = GE_FAIL;
    // The knob is now at -85, screen x 115, and the press again lands 2 to its right. Dragging to
    // 200 puts the holder at 200 - 2 - 200 = -2, which is value (-2 + 85) / 168 = 83/168.
    Move(115, 110);
    Press(117, 110);
    Drag(200, 110); // the knob's holder at -2: value 83/168
    // This calls the manager directly because the Release helper would fail on GE_FAIL. Releasing
    // at 250 moves the holder to 250 - 2 - 200 = 48, but the refused release leaves the value at
    // 83/168.
    EXPECT_EQ(manager.OnMouseUp({250, 110}, 1), GE_FAIL) << "the listener's answer comes back";
    EXPECT_NEAR(slider->value, 83.0f / 168.0f, 1e-5f) << "the move was taken, the release was not";
    EXPECT_FLOAT_EQ(slider->knobHolder->position.x, 48.0f) << "the knob has moved all the same";
    EXPECT_FALSE(slider->dragging);
}

TEST_F(SkinnedWidgetsTest, ClickOnTheBarGlidesWithAnEase)
{
    SliderEvents events;
    auto* slider = MakeSlider(&events);
    // The knob rests at 83; a press 100 to its left glides for 0.5 s.
    Move(183, 110);
    // The press lands at control x -17, 100 to the left of the knob's holder and off the knob, so
    // it starts a glide instead of a drag.
    Press(183, 110);
    Release(183, 110);
    EXPECT_FLOAT_EQ(slider->glideDuration, 0.5f);
    const std::pair<float, float> path[] = {
        {0.125f, 83.0f - 100.0f * (0.5f - 0.5f * std::cos(3.14159265f / 4.0f))},
        {0.25f, 33.0f},
        {0.375f, 83.0f - 100.0f * (0.5f - 0.5f * std::cos(3.0f * 3.14159265f / 4.0f))},
    };
    // The knob eases along a half cosine: x = 83 - 100 * (0.5 - 0.5 * cos(pi * t / 0.5)). At t =
    // 0.25 the cosine is 0, giving 33. Each intermediate step reports a move, and none reports a
    // release.
    for (const auto& [t, x] : path) {
        EXPECT_EQ(slider->OnUpdate(0.125f), GE_OK);
        EXPECT_NEAR(slider->knobHolder->position.x, x, 1e-3f) << t;
    }
    EXPECT_EQ(events.moved.size(), 3u);
    EXPECT_TRUE(events.released.empty());
    // At 0.5 s the knob lands at -17. The release reports (-17 + 85) / 168 = 68/168, and
    // glideDuration returns to zero.
    EXPECT_EQ(slider->OnUpdate(0.125f), GE_OK);
    EXPECT_FLOAT_EQ(slider->knobHolder->position.x, -17.0f);
    ASSERT_EQ(events.released.size(), 1u) << "the glide's end reports the release";
    EXPECT_NEAR(events.released[0], 68.0f / 168.0f, 1e-5f);
    EXPECT_FLOAT_EQ(slider->glideDuration, 0.0f);
}

// Shares the fixture, so a TestDialog is still shown underneath each message box.
class MessageBoxTest : public SkinnedWidgetsTest {};

TEST_F(MessageBoxTest, InformationHasOneButtonAndConfirmationTwo)
{
    struct Row {
        const wchar_t* command;
        std::vector<float> xs; // first button, then second
    };
    // With no command the box gets a single button at the back image's centre, 512. With a command
    // it gets two buttons, at 620 and 400.
    const Row rows[] = {{L"", {512.0f}}, {L"restart", {620.0f, 400.0f}}};
    for (const Row& row : rows) {
        auto* box = new TMessageBox(L"profile_corrupt", row.command);
        box->renderer = &renderer;
        ASSERT_EQ(SorvanDialog::ShowModal(box, &manager), GE_OK);
        ASSERT_NE(box->firstButton, nullptr);
        EXPECT_FLOAT_EQ(box->firstButton->gui::GameControl::position.x, row.xs[0]);
        if (row.xs.size() > 1) {
            ASSERT_NE(box->secondButton, nullptr);
            EXPECT_FLOAT_EQ(box->secondButton->gui::GameControl::position.x, row.xs[1]);
        } else {
            EXPECT_EQ(box->secondButton, nullptr);
        }
        EXPECT_EQ(manager.Update(0.0f), GE_OK);
        // Hiding and then updating takes the box off the stack before the next row shows another
        // box.
        EXPECT_EQ(box->Hide(true), GE_OK);
        EXPECT_EQ(manager.Update(0.0f), GE_OK);
    }
}

TEST_F(MessageBoxTest, CancelRunsNothingAndOkClosesThenRuns)
{
    std::vector<std::wstring> ran;
    for (bool confirm : {false, true}) {
        auto* box = new TMessageBox(L"progress_confirm_text", L"mmenu");
        box->renderer = &renderer;
        // The callback checks that the box is already disabled when the command runs, and records
        // the command. The box pointer is captured as it is.
        box->runCommand = [&ran, box](const std::wstring& command) {
            EXPECT_TRUE(box->disabled) << "closed before the command runs";
            ran.push_back(command);
        };
        ASSERT_EQ(SorvanDialog::ShowModal(box, &manager), GE_OK);
        ASSERT_EQ(manager.Update(0.0f), GE_OK);
        EXPECT_TRUE(manager.InStack(box));
        // Pressing at 620 closes the box without running the command. Pressing at 400 closes it
        // and runs "mmenu", so exactly one command is recorded across both passes.
        const float x = confirm ? 400.0f : 620.0f;
        Move(x, 500);
        Press(x, 500);
        Release(x, 500);
        ASSERT_EQ(manager.Update(0.0f), GE_OK);
        EXPECT_FALSE(manager.InStack(box)) << confirm;
    }
    EXPECT_EQ(ran, std::vector<std::wstring>{L"mmenu"});
}

TEST_F(MessageBoxTest, ADialogThatCannotBeBuiltIsNotShown)
{
    // Its Init asks for a skin folder that the suite never wrote.
    struct Broken : TMessageBox {
        Broken() : TMessageBox(L"profile_corrupt", L"") {}
        GEResultEnum Init() override { return OpenSkin(L"no/such/image"); }
    };
    LogCapture log;
    // The stack size is recorded first, so the check is that a failed build adds nothing after the
    // update. Exactly one log line mentions that the dialog is not shown.
    const size_t before = manager.stack.size();
    EXPECT_EQ(SorvanDialog::ShowModal(new Broken, &manager), GE_FAIL);
    ASSERT_EQ(manager.Update(0.0f), GE_OK);
    EXPECT_EQ(manager.stack.size(), before);
    EXPECT_EQ(log.Count(L"is not shown"), 1);
}

} // namespace
