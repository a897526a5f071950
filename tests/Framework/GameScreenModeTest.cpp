// The game application's screen-mode choice, its command line, the root frame and the
// routing of input events, without a window.
#include "Core/Render/DX9/RenderDX9.h"
#include "Framework/GameApplication.h"
#include "Framework/Layer/RectHitLayer.h"
#include "Framework/Widget/BaseBoard.h"
#include "Framework/Widget/FrameManager.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A GameApplication whose content set-up and per-frame update do nothing and succeed, so the tests
// below can drive screen-mode choice, start-up and input routing with no game content loaded.
class TestApp : public framework::GameApplication {
public:
    GEResultEnum InitContent() override { return GE_OK; }
    GEResultEnum Update(float) override { return GE_OK; }
};

} // namespace

// Hands back a new TestApp as the application instance; App() below casts the shared application
// to GameApplication, a cast that holds for the TestApp made here.
app::Application* CreateApplicationInstance()
{
    return new TestApp;
}

namespace {

// Returns the one application shared by every test in this file, giving it a RenderDX9 the first
// time it is asked for. Tests that change its fields set them back at their end, because the next
// test sees the same object.
framework::GameApplication* App()
{
    auto* app = static_cast<framework::GameApplication*>(GetApplication());
    // A renderer is made only when none is set, so later calls keep the first one.
    if (!app->render)
        app->render = std::make_unique<render::RenderDX9>();
    return app;
}

// The fields are in MonitorInfo's order: position, size, work-area position, work-area size, then
// the primary flag. Tests that need another position or a non-primary monitor change `x` or
// `primary` on the result.
app::MonitorInfo Monitor(i32 width, i32 height, i32 workWidth, i32 workHeight)
{
    // A primary monitor at the origin, its work area at the origin too.
    return app::MonitorInfo{0, 0, width, height, 0, 0, workWidth, workHeight, 1};
}

// An expected bar rectangle, compared with app->bars[i]. The cases give it in client pixels when a
// target is used (32 rows tall on 1280 x 1024) and in design units when none is (128 units on 800
// x 800).
struct Bar {
    float x, y, w, h;
};

// One row of the parameterised test. The first five fields are what ChooseScreenMode is given; the
// rest are what it must write into DisplaySettings and into the application.
struct ScreenCase {
    const char* name;
    bool wantWindowed;
    app::MonitorInfo monitor;
    i32 virtualWidth;
    bool sideBarsAllowed;
    // Expected.
    bool windowed;
    // Set only in the case where the 1024 x 768 window cannot fit an 800 x 560 work area; the
    // result is then full screen at the monitor's size.
    bool tooLarge;
    u32 clientW, clientH;
    bool drawBars;
    bool sideBars;
    Bar bars[2];
    // Whether drawing goes through a targetW x targetH target. useDefaultProjection must match it,
    // and the hand-made projection is checked only when it is off.
    bool target;
    u32 targetW, targetH;
    // Design units per client pixel. On the 1600 x 1200 monitor this is 1024 / 1600 = 0.64.
    float scaleX, scaleY;
    // The cases give this in client pixels, as visibleX / scaleX minus the used area's left or top
    // margin. Side bars on 1920 x 1080: 0 - 240 = -240. The square 800 x 800 client: 0 - 100 =
    // -100 vertically.
    float offsetX, offsetY;
    // The part of the design x axis that is shown; for a virtual width of 1366 the case expects
    // 1365 units starting at -170.5.
    float visibleX, visibleW;
};

// Where a design point lands in client pixels under the render projection.
void ProjectToClient(const math::Matrix4& m, float x, float y, u32 clientW, u32 clientH, float* px, float* py)
{
    // The point is taken as the row vector (x, y, 0, 1) times m, with the translation in row 3.
    // The result is divided by w, then x is mapped from [-1, 1] to [0, clientW], and y is flipped
    // so that +1 is the top pixel row.
    const float cx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
    const float cy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
    const float w = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
    *px = (cx / w + 1.0f) * 0.5f * static_cast<float>(clientW);
    *py = (1.0f - cy / w) * 0.5f * static_cast<float>(clientH);
}

// Parameterised over kScreenCases. It has no set-up of its own; the test writes every application
// field it later reads.
class ScreenModeTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenModeTest, FitsTheVirtualScreenIntoTheClient)
{
    const ScreenCase& c = GetParam();
    framework::GameApplication* app = App();
    app->screenSize = app::size{1024, 768};
    app->virtualWidth = c.virtualWidth;
    app->sideBarsAllowed = c.sideBarsAllowed ? 1 : 0;
    // Cleared so that a value left by an earlier case cannot pass this case's side-bar check.
    app->sideBars = 0;
    app->monitors = {c.monitor};

    framework::DisplaySettings out;
    // Besides filling `out`, ChooseScreenMode writes drawBars, bars, converterScale and
    // converterOffset, visibleRect and targetTransform on the application; the checks below read
    // them from there.
    ASSERT_EQ(app->ChooseScreenMode(c.wantWindowed, out), GE_OK);

    EXPECT_EQ(out.renderSettings.windowed, c.windowed ? 1 : 0);
    EXPECT_EQ(out.windowTooLarge, c.tooLarge ? 1 : 0);
    EXPECT_EQ(out.renderSettings.width, c.clientW);
    EXPECT_EQ(out.renderSettings.height, c.clientH);
    EXPECT_EQ(app->drawBars, c.drawBars ? 1 : 0);
    // Bars are compared only when drawn; cases without bars give `{}` and leave app->bars
    // unchecked.
    if (c.drawBars) {
        EXPECT_EQ(app->sideBars, c.sideBars ? 1 : 0);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(app->bars[i].x, c.bars[i].x);
            EXPECT_FLOAT_EQ(app->bars[i].y, c.bars[i].y);
            EXPECT_FLOAT_EQ(app->bars[i].width, c.bars[i].w);
            EXPECT_FLOAT_EQ(app->bars[i].height, c.bars[i].h);
        }
    }
    EXPECT_EQ(out.targetEnabled, c.target ? 1 : 0);
    EXPECT_EQ(out.renderSettings.useDefaultProjection, c.target ? 1 : 0);
    if (c.target) {
        EXPECT_EQ(out.targetSize.width, c.targetW);
        EXPECT_EQ(out.targetSize.height, c.targetH);
    }
    EXPECT_FLOAT_EQ(app->converterScale.x, c.scaleX);
    EXPECT_FLOAT_EQ(app->converterScale.y, c.scaleY);
    EXPECT_NEAR(app->converterOffset.x, c.offsetX, 1e-3);
    EXPECT_NEAR(app->converterOffset.y, c.offsetY, 1e-3);
    EXPECT_FLOAT_EQ(app->visibleRect.x, c.visibleX);
    EXPECT_FLOAT_EQ(app->visibleRect.width, c.visibleW);
    EXPECT_FLOAT_EQ(app->visibleRect.height, 768.0f);

    // The used area of the client (centred, the stretch included) maps onto the
    // visible part of the design screen, corner to corner.
    const float usedW = c.scaleX > 0 ? c.visibleW / c.scaleX : 0.0f;
    // The client pixels the design height fills. For 1280 x 1024 at scale 0.8, usedH = 960 and top
    // = (1024 - 960) / 2 = 32, the height of each expected bar. usedW = 1024 / 0.8 = 1280, so left
    // is 0.
    const float usedH = 768.0f / c.scaleY;
    const float left = (static_cast<float>(c.clientW) - usedW) * 0.5f;
    const float top = (static_cast<float>(c.clientH) - usedH) * 0.5f;
    // Checks that the two corners of the used area come back as (visibleX, 0) and (visibleX +
    // visibleW, 768). This ties converterScale and converterOffset to the same centring the
    // picture uses.
    const input::point topLeft = app->ScreenToVirtual(input::point{left, top});
    const input::point bottomRight = app->ScreenToVirtual(input::point{left + usedW, top + usedH});
    EXPECT_NEAR(topLeft.x, c.visibleX, 1e-2);
    EXPECT_NEAR(topLeft.y, 0.0f, 1e-2);
    EXPECT_NEAR(bottomRight.x, c.visibleX + c.visibleW, 1e-2);
    EXPECT_NEAR(bottomRight.y, 768.0f, 1e-2);

    // With a target, the target's picture (visibleW x 768 design units) is scaled to usedW x usedH
    // and centred in the client. On 1600 x 1200 the scale is 1.5625 and the position is (800,
    // 600). targetOffset moves visibleX to the target's left edge: +170.5 for the wide virtual
    // screen.
    if (c.target) {
        EXPECT_FLOAT_EQ(out.targetOffset.x, -c.visibleX);
        EXPECT_FLOAT_EQ(app->targetTransform.scale.x, usedW / c.visibleW);
        EXPECT_FLOAT_EQ(app->targetTransform.scale.y, usedH / 768.0f);
        EXPECT_FLOAT_EQ(app->targetTransform.position.x, static_cast<float>(c.clientW) * 0.5f);
        EXPECT_FLOAT_EQ(app->targetTransform.position.y, static_cast<float>(c.clientH) * 0.5f);
    } else {
        // The projection puts the visible design rectangle on the used area.
        float px = 0, py = 0;
        // The design corners must land on the used area's corners. For the square 800 x 800
        // client, (0, 0) goes to (0, 100) and (1024, 768) goes to (800, 700).
        ProjectToClient(out.renderSettings.projection, c.visibleX, 0.0f, c.clientW, c.clientH, &px, &py);
        EXPECT_NEAR(px, left, 1e-2);
        EXPECT_NEAR(py, top, 1e-2);
        ProjectToClient(out.renderSettings.projection, c.visibleX + c.visibleW, 768.0f, c.clientW, c.clientH,
                        &px, &py);
        EXPECT_NEAR(px, left + usedW, 1e-2);
        EXPECT_NEAR(py, top + usedH, 1e-2);
        // Client pixels per design unit, the inverse of converterScale: 600 / 768 = 0.78125 for
        // the square client.
        EXPECT_FLOAT_EQ(out.renderSettings.screenScaleX, usedW / c.visibleW);
        EXPECT_FLOAT_EQ(out.renderSettings.screenScaleY, usedH / 768.0f);
        // A clip rectangle in design units (the renderer takes x * scale + offset to
        // device pixels) lands on the same pixels as the picture.
        const auto& r = out.renderSettings;
        // The renderer's offset must be left - visibleX * scale. In the square case screenOffsetY
        // is 100, so 768 * 0.78125 + 100 = 700, the bottom of the picture.
        EXPECT_NEAR(c.visibleX * r.screenScaleX + r.screenOffsetX, left, 1e-2);
        EXPECT_NEAR((c.visibleX + c.visibleW) * r.screenScaleX + r.screenOffsetX, left + usedW, 1e-2);
        EXPECT_NEAR(768.0f * r.screenScaleY + r.screenOffsetY, top + usedH, 1e-2);
    }
}

// Design 1024 x 768 throughout.
// clang-format off
const ScreenCase kScreenCases[] = {
    {"Window1024x768", true, Monitor(1920, 1080, 1920, 1040), 1024, true,
     true, false, 1024, 768, false, false, {}, false, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1024.0f},
    {"FullScreen1600x1200", false, Monitor(1600, 1200, 1600, 1160), 1024, true,
     false, false, 1600, 1200, false, false, {}, true, 1024, 768, 0.64f, 0.64f, 0.0f, 0.0f, 0.0f, 1024.0f},
    {"FullScreen1280x1024BarsTopAndBottom", false, Monitor(1280, 1024, 1280, 1000), 1024, true,
     false, false, 1280, 1024, true, false, {{0, 0, 1280, 32}, {0, 992, 1280, 32}},
     true, 1024, 768, 0.8f, 0.8f, 0.0f, -32.0f, 0.0f, 1024.0f},
    {"WindowTooLargeGoesFullScreen", true, Monitor(800, 600, 800, 560), 1024, true,
     false, true, 800, 600, false, false, {}, false, 0, 0, 1.28f, 1.28f, 0.0f, 0.0f, 0.0f, 1024.0f},
    // Bars in design units when no target is used.
    {"SquareClientBarsInDesignUnits", false, Monitor(800, 800, 800, 800), 1024, true,
     false, false, 800, 800, true, false, {{0, -128, 1024, 128}, {0, 768, 1024, 128}},
     false, 0, 0, 1.28f, 1.28f, 0.0f, -100.0f, 0.0f, 1024.0f},
    {"WideClientSideBars", false, Monitor(1920, 1080, 1920, 1050), 1024, true,
     false, false, 1920, 1080, true, true, {{0, 0, 240, 1080}, {1680, 0, 240, 1080}},
     true, 1024, 768, 1024.0f / 1440.0f, 768.0f / 1080.0f, -240.0f, 0.0f, 0.0f, 1024.0f},
    {"WideClientStretchedWithoutSideBars", false, Monitor(1920, 1080, 1920, 1050), 1024, false,
     false, false, 1920, 1080, false, false, {}, true, 1024, 768, 1024.0f / 1920.0f, 768.0f / 1080.0f, 0.0f,
     0.0f, 0.0f, 1024.0f},
    // A virtual screen wider than the design one: the visible part starts left of it.
    {"WideVirtualScreen", false, Monitor(1920, 1080, 1920, 1050), 1366, true,
     false, false, 1920, 1080, false, false, {}, true, 1365, 768, 1365.0f / 1920.0f, 768.0f / 1080.0f,
     -170.5f * 1920.0f / 1365.0f, 0.0f, -170.5f, 1365.0f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, ScreenModeTest, ::testing::ValuesIn(kScreenCases),
                         [](const auto& item) { return std::string(item.param.name); });

// The primary monitor wins wherever it is in the list. With none marked primary, the first one
// listed is used.
TEST(ScreenMode, PicksThePrimaryMonitorElseTheFirst)
{
    framework::GameApplication* app = App();
    app->screenSize = app::size{1024, 768};
    app->virtualWidth = 1024;
    app::MonitorInfo first = Monitor(800, 600, 800, 600);
    app::MonitorInfo second = Monitor(1600, 1200, 1600, 1200);
    // Puts the second monitor right of the first, so position.x shows which monitor was taken.
    second.x = 800;
    first.primary = 0;

    framework::DisplaySettings out;
    app->monitors = {first, second};
    ASSERT_EQ(app->ChooseScreenMode(false, out), GE_OK);
    EXPECT_EQ(out.renderSettings.width, 1600u);
    EXPECT_EQ(out.position.x, 800);

    // Neither monitor is primary now, so the 800-wide first one must be chosen.
    second.primary = 0;
    app->monitors = {first, second};
    framework::DisplaySettings again;
    ASSERT_EQ(app->ChooseScreenMode(false, again), GE_OK);
    EXPECT_EQ(again.renderSettings.width, 800u);
}

// Each refusal must make ChooseScreenMode fail and log its reason exactly once.
TEST(ScreenMode, RefusesWhatHasNoAspectRatio)
{
    framework::GameApplication* app = App();
    app->screenSize = app::size{1024, 768};
    app->virtualWidth = 1024;
    struct Refusal {
        const char* name;
        std::vector<app::MonitorInfo> monitors;
        app::size design;
        i32 virtualWidth;
        const wchar_t* logged;
    };
    const Refusal refusals[] = {
        {"zero-sized monitor", {Monitor(0, 0, 0, 0)}, {1024, 768}, 1024, L"client area 0x0 is empty"},
        {"zero-high monitor", {Monitor(1024, 0, 1024, 0)}, {1024, 768}, 1024, L"is empty"},
        {"no monitor", {}, {1024, 768}, 1024, L"no monitor"},
        {"no design screen", {Monitor(1024, 768, 1024, 768)}, {0, 0}, 1024, L"design screen"},
        {"no virtual width", {Monitor(1024, 768, 1024, 768)}, {1024, 768}, 0, L"design screen"},
        // 1 x 1000: at the design's aspect not one pixel row is left to draw in.
        {"sliver", {Monitor(1, 1000, 1, 1000)}, {1024, 768}, 1024, L"too small"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        app->monitors = r.monitors;
        app->screenSize = r.design;
        app->virtualWidth = r.virtualWidth;
        // Made inside the loop so each case is counted with its own capture.
        LogCapture log;
        framework::DisplaySettings out;
        EXPECT_EQ(app->ChooseScreenMode(false, out), GE_FAIL);
        EXPECT_EQ(log.Count(r.logged), 1) << std::string(log.text.begin(), log.text.end());
    }
    // Restores the design screen and virtual width for later tests on the shared application.
    app->screenSize = app::size{1024, 768};
    app->virtualWidth = 1024;
}

// A 1024 x 768 window fits a work area of exactly that size but not one 740 rows tall. A 1280 x
// 1000 work area would hold 1024 x 768, so with a virtual width of 1366 the window's width must
// follow the virtual width.
TEST(ScreenMode, WindowTooLargeFollowsTheWorkArea)
{
    framework::GameApplication* app = App();
    app->screenSize = app::size{1024, 768};
    app->virtualWidth = 1024;
    app->monitors = {Monitor(1024, 768, 1024, 768)};
    EXPECT_FALSE(app->IsWindowTooLarge());
    app->monitors = {Monitor(1024, 768, 1024, 740)};
    EXPECT_TRUE(app->IsWindowTooLarge());
    app->virtualWidth = 1366;
    app->monitors = {Monitor(1280, 1024, 1280, 1000)};
    EXPECT_TRUE(app->IsWindowTooLarge());
    app->virtualWidth = 1024;
}

// x = (1024 - virtualWidth) / 2: 1366 gives -171 and 800 gives 112.
TEST(Startup, VirtualScreenIsCentredOnTheDesignScreen)
{
    framework::GameApplication* app = App();
    app->screenSize = app::size{1024, 768};
    const struct {
        i32 virtualWidth;
        float x;
    } cases[] = {{1024, 0.0f}, {1366, -171.0f}, {800, 112.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.virtualWidth);
        app->virtualWidth = c.virtualWidth;
        app->UpdateVirtualRect();
        EXPECT_FLOAT_EQ(app->virtualRect.x, c.x);
        EXPECT_FLOAT_EQ(app->virtualRect.y, 0.0f);
        EXPECT_FLOAT_EQ(app->virtualRect.width, static_cast<float>(c.virtualWidth));
        EXPECT_FLOAT_EQ(app->virtualRect.height, 768.0f);
    }
    app->virtualWidth = 1024;
}

// A malformed "--data_path" makes Startup fail and name the option once.
TEST(Startup, DataPathNeedsExactlyOneFolder)
{
    framework::GameApplication* app = App();
    const std::vector<std::vector<std::wstring>> bad = {
        {L"--data_path"},
        {L"--data_path", L"one", L"two"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.size());
        app->args = args;
        LogCapture log;
        EXPECT_EQ(app->Startup(), GE_FAIL);
        EXPECT_EQ(log.Count(L"--data_path"), 1);
        // Window and input stay null, so the argument check comes before either is made.
        EXPECT_EQ(app->window, nullptr);
        EXPECT_EQ(app->input, nullptr);
    }
    app->args.clear();
}

// Without "--data_path" the content comes from the executable's folder when that holds
// it, else from the first installed folder that does (a relative one taken from the
// executable's folder); where none does, start-up names every folder it tried.
TEST(Startup, TheContentFolderIsTheFirstThatHoldsTheContent)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("gameapp-content-" + std::to_string(getpid()));
    fs::remove_all(root);
    // A wide path with a trailing "/", the form the expected folders and the logged list use. A
    // relative installed folder is appended to it, as in "bin/" + "../share/game".
    const auto folder = [&](const std::string& path) { return (root / path).wstring() + L"/"; };
    // A name ending in ".dat" is a file; any other a folder.
    const auto make = [&](const std::string& path) {
        // The length test keeps a bare ".dat" from counting as a file; "bin/data.dat" is written
        // as a file, "bin/td" is made as a folder.
        const bool file = path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0;
        fs::create_directories(file ? (root / path).parent_path() : root / path);
        if (file)
            std::ofstream(root / path) << "archive";
    };
    framework::GameApplication* app = App();
    // Saved so it can be put back at the end.
    const std::wstring exeFolder = app->exeFolder;
    app->args.clear();
    // Installed folders in search order: a relative one, taken from exeFolder, then an absolute
    // one.
    app->installedDataFolders = {L"../share/game", folder("usr/share/game")};

    const struct {
        const char* what;
        std::vector<std::string> folders; // made under the test's root
        // Names whose presence marks a folder as holding content. A "td" folder or a "data.dat"
        // file each suffice, as the first two cases show. With no markers, the executable's folder
        // is taken as it is.
        std::vector<std::wstring> markers;
        std::wstring expected; // empty: none holds the content
    } cases[] = {
        {"beside the program",
         {"bin/td", "share/game/td", "usr/share/game/td"},
         {L"data.dat", L"td"},
         folder("bin")},
        {"its archive beside the program",
         {"bin/data.dat", "share/game/td"},
         {L"data.dat", L"td"},
         folder("bin")},
        {"installed beside bin/",
         {"bin/other", "share/game/td", "usr/share/game/td"},
         {L"data.dat", L"td"},
         folder("bin") + L"../share/game"},
        {"where the build installed it",
         {"bin", "share/game/other", "usr/share/game/td"},
         {L"data.dat", L"td"},
         folder("usr/share/game")},
        {"nowhere", {"bin", "share/game/other"}, {L"data.dat", L"td"}, L""},
        {"no markers: the program's folder as it is", {"bin"}, {}, folder("bin")},
    };
    // Each case starts from an empty root holding only its own folders.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        for (const std::string& path : c.folders)
            make(path);
        app->exeFolder = folder("bin");
        app->contentMarkers = c.markers;
        LogCapture log;
        // A sentinel showing that FindDataFolder leaves its output untouched when it returns
        // false.
        std::wstring found = L"unchanged";
        EXPECT_EQ(app->FindDataFolder(found), !c.expected.empty());
        if (c.expected.empty()) {
            EXPECT_EQ(found, L"unchanged");
            // The log lists every folder tried, in order: the executable's folder, then each
            // installed one as resolved, joined by ", " and ended by ";".
            EXPECT_EQ(log.Count(L"the game's content is in none of " + folder("bin") + L", " + folder("bin") +
                                L"../share/game, " + folder("usr/share/game") + L";"),
                      1)
                << std::string(log.text.begin(), log.text.end());
        } else {
            EXPECT_EQ(found, c.expected);
        }
    }
    // "--data_path" names the folder whatever it holds, and only one that exists.
    app->args = {L"--data_path", folder("bin")};
    std::wstring found;
    EXPECT_TRUE(app->FindDataFolder(found));
    EXPECT_EQ(found, folder("bin"));
    // A folder that does not exist is refused, even when given explicitly.
    app->args = {L"--data_path", folder("missing")};
    EXPECT_FALSE(app->FindDataFolder(found));

    app->args.clear();
    app->exeFolder = exeFolder;
    app->contentMarkers.clear();
    app->installedDataFolders.clear();
    fs::remove_all(root);
}

// A board that records what reaches it.
class RecordingBoard : public widget::BaseBoard {
public:
    // `deleted` is set from the destructor so a test can see when the frame manager deletes the
    // board. `initResult` is what Init returns, so a test can make Init fail.
    explicit RecordingBoard(bool* deleted = nullptr, GEResultEnum initResult = GE_OK)
        : deleted(deleted), initResult(initResult)
    {
    }
    ~RecordingBoard() override
    {
        if (deleted)
            *deleted = true;
    }
    GEResultEnum Init() override
    {
        ++inits;
        return initResult;
    }
    // Key and char handlers record text such as "down 97" in arrival order.
    GEResultEnum OnKeyDown(int key) override
    {
        events.push_back("down " + std::to_string(key));
        return GE_OK;
    }
    GEResultEnum OnKeyUp(int key) override
    {
        events.push_back("up " + std::to_string(key));
        return GE_OK;
    }
    GEResultEnum OnChar(wchar_t ch) override
    {
        events.push_back("char " + std::to_string(static_cast<int>(ch)));
        return GE_OK;
    }
    bool* deleted;
    GEResultEnum initResult;
    int inits = 0;
    std::vector<std::string> events;
};

// Gives the shared application a fresh FrameManager and the 1366-wide virtual rectangle centred at
// -171, so a root frame's hit area can be checked against it.
class WithFrameManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = App();
        app->frameManager = std::make_unique<widget::FrameManager>();
        app->rootFrame = nullptr;
        app->virtualRect = framework::FloatRect{-171.0f, 0.0f, 1366.0f, 768.0f};
    }
    void TearDown() override
    {
        (void)app->frameManager->DetachAll(); // clean-up only
        // rootFrame is cleared as well, since it may point into frames the reset has deleted.
        app->frameManager.reset();
        app->rootFrame = nullptr;
    }
    framework::GameApplication* app = nullptr;
};

// SetRootFrame runs Init once and sizes the hit layer to the virtual rectangle. The frame reaches
// the stack only at the manager's next Update. A later root replaces the shown one there, deleting
// it.
TEST_F(WithFrameManager, RootFrameReplacesTheOldOneAtTheNextUpdate)
{
    bool firstDeleted = false;
    auto* first = new RecordingBoard(&firstDeleted);
    ASSERT_EQ(app->SetRootFrame(first), GE_OK);
    EXPECT_EQ(first->inits, 1);
    const layer::Rect& rect = first->hitLayer->GetRect();
    EXPECT_FLOAT_EQ(rect.x, -171.0f);
    EXPECT_FLOAT_EQ(rect.w, 1366.0f);
    EXPECT_FLOAT_EQ(rect.h, 768.0f);
    // Nothing enters the stack before the manager's update.
    EXPECT_TRUE(app->frameManager->stack.empty());
    ASSERT_EQ(app->frameManager->Update(0.0f), GE_OK);
    ASSERT_EQ(app->frameManager->stack.size(), 1u);
    EXPECT_EQ(app->frameManager->activeFrame, first);

    auto* second = new RecordingBoard;
    ASSERT_EQ(app->SetRootFrame(second), GE_OK);
    ASSERT_EQ(app->frameManager->Update(0.0f), GE_OK);
    ASSERT_EQ(app->frameManager->stack.size(), 1u);
    EXPECT_EQ(app->frameManager->stack[0].frame, second);
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(app->rootFrame, second);
}

TEST_F(WithFrameManager, RootFrameInitFailureIsReturnedAndNothingIsQueued)
{
    RecordingBoard failing(nullptr, GE_FAIL);
    EXPECT_EQ(app->SetRootFrame(&failing), GE_FAIL);
    ASSERT_EQ(app->frameManager->Update(0.0f), GE_OK);
    EXPECT_TRUE(app->frameManager->stack.empty());
    // Cleared because `failing` lives on this function's stack.
    app->rootFrame = nullptr;

    LogCapture log;
    // A null root fails and logs one line.
    EXPECT_EQ(app->SetRootFrame(nullptr), GE_FAIL);
    EXPECT_EQ(log.Lines(), 1);
}

// One frame is shown, a new root is queued, and a dialog is queued twice. ReleaseGraphics must
// delete each of them, clear rootFrame and empty the stack and both halves of each queue.
TEST_F(WithFrameManager, ShutdownDeletesShownAndQueuedFramesOnce)
{
    bool shownDeleted = false, rootDeleted = false, dialogDeleted = false;
    ASSERT_EQ(app->SetRootFrame(new RecordingBoard(&shownDeleted)), GE_OK);
    ASSERT_EQ(app->frameManager->Update(0.0f), GE_OK);
    // A new root and a dialog, both still waiting for the next update.
    ASSERT_EQ(app->SetRootFrame(new RecordingBoard(&rootDeleted)), GE_OK);
    auto* dialog = new RecordingBoard(&dialogDeleted);
    app->frameManager->QueueAdd(widget::FrameAddRecord{dialog, widget::kFrameModal, true});
    app->frameManager->QueueAdd(widget::FrameAddRecord{dialog, widget::kFrameModal, true});

    app->ReleaseGraphics();
    EXPECT_TRUE(shownDeleted);
    EXPECT_TRUE(rootDeleted);
    EXPECT_TRUE(dialogDeleted);
    EXPECT_EQ(app->rootFrame, nullptr);
    EXPECT_TRUE(app->frameManager->stack.empty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(app->frameManager->addQueue.vectors[i].empty());
        EXPECT_TRUE(app->frameManager->removeQueue.vectors[i].empty());
    }
}

TEST_F(WithFrameManager, KeysGoToTheFocusedWidgetOfTheActiveFrame)
{
    // No active frame: the keys go nowhere.
    app->OnKeyDown(5);
    auto* board = new RecordingBoard;
    ASSERT_EQ(app->SetRootFrame(board), GE_OK);
    ASSERT_EQ(app->frameManager->Update(0.0f), GE_OK);
    ASSERT_EQ(app->frameManager->activeFrame, board);
    // The board is its own focused widget, so its own handlers record the keys.
    board->focusedWidget = board;

    app->OnKeyDown(97);
    app->OnKeyUp(97);
    app->OnChar(L'a');
    EXPECT_EQ(board->events, (std::vector<std::string>{"down 97", "up 97", "char 97"}));

    // With no focused widget the key is dropped, so only the three earlier events remain.
    board->focusedWidget = nullptr;
    app->OnKeyDown(98);
    EXPECT_EQ(board->events.size(), 3u);
}

TEST_F(WithFrameManager, PointerAndTouchEventsReachTheFrameManager)
{
    struct Event {
        const char* name;
        void (*send)(framework::GameApplication*, const input::point&);
    };
    const Event events[] = {
        {"down", [](framework::GameApplication* a, const input::point& p) { a->OnMouseDown(p, 1); }},
        {"up", [](framework::GameApplication* a, const input::point& p) { a->OnMouseUp(p, 3); }},
        {"double", [](framework::GameApplication* a, const input::point& p) { a->OnMouseDoubleClick(p, 1); }},
        {"move", [](framework::GameApplication* a, const input::point& p) { a->OnMouseMove(p); }},
        {"drag", [](framework::GameApplication* a, const input::point& p) { a->OnMouseDrag(p); }},
        {"wheel", [](framework::GameApplication* a, const input::point& p) { a->OnMouseWheel(p, 120); }},
        {"touch begin",
         [](framework::GameApplication* a, const input::point& p) {
             a->OnTouchBegin({{7, p}});
         }},
        {"touch move",
         [](framework::GameApplication* a, const input::point& p) {
             a->OnTouchMove({{7, p}});
         }},
        {"touch end",
         [](framework::GameApplication* a, const input::point& p) {
             a->OnTouchEnd({{7, p}});
         }},
        {"touch cancel",
         [](framework::GameApplication* a, const input::point& p) {
             a->OnTouchCancel({{7, p}});
         }},
    };
    // Each event is sent at a new point, (1, 2), (2, 4) and so on. An event that failed to reach
    // the manager would leave the previous point in lastPointer.
    float x = 1.0f;
    for (const Event& e : events) {
        SCOPED_TRACE(e.name);
        const input::point at{x, 2.0f * x};
        e.send(app, at);
        EXPECT_FLOAT_EQ(app->frameManager->lastPointer.x, at.x);
        EXPECT_FLOAT_EQ(app->frameManager->lastPointer.y, at.y);
        x += 1.0f;
    }
    // A touch event without touches and the pointer leaving change nothing.
    const input::point before = app->frameManager->lastPointer;
    // Empty touch lists and the pointer leaving must leave lastPointer as it was.
    app->OnTouchBegin({});
    app->OnTouchMove({});
    app->OnTouchEnd({});
    app->OnTouchCancel({});
    app->OnMouseLeave(input::point{500.0f, 500.0f});
    EXPECT_FLOAT_EQ(app->frameManager->lastPointer.x, before.x);
}

} // namespace
