/*
 * Runs the real Game inside a test process. The constructor builds a private folder tree under the
 * system temp folder and points the user-data, runtime and home variables and the SDL drivers at
 * it. It also fills the content folder with links to the build's generated content, plus the files
 * this test overrides. Start runs the program's Init and Startup and hooks a Recorder into the
 * sound system; after that, the stepping and input helpers advance frames and post window
 * messages, each handled by the next frame. RunGame and RunGameAndKill fork, run the harness in
 * the child and judge the child's exit in the parent; gRoot is set before the fork so both
 * processes compute the same root.
 */
#include "tests/Support/GameHarness.h"
#include "Core/App/Application.h"
#include "Core/Base/Singletone.h"
#include "Core/Base/Task.h"
#include "Core/File/UserDataFileContainer.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Framework/GameWindow.h"
#include "Platform/D3D9/D3D9TestHooks.h"
#include "Platform/Win32/WinTest.h"
#include "Platform/Win32/Windows.h"
#include "Source/TD/Audio/SoundObserver.h"
#include "Source/TD/Audio/SoundSystem.h"
#include "Source/TD/Shell/Game.h"
#include "tests/Support/PngFile.h"
#include "tests/Support/SideBarCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The program's application class, as the real program makes it.
app::Application* CreateApplicationInstance()
{
    return new Game;
}

namespace {

namespace fs = std::filesystem;

// The build tree's generated content; the links made below point into it, so nothing here may
// write through them.
const char* const kContent = GE_BINARY_DIR "/content";

// Keeps letters, digits, '-', '_' and '.' and turns every other byte into '_', so "A.B c/d"
// becomes "A.B_c_d", usable as a single path component.
std::string FolderSafe(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return out;
}

// Set by RunGame before it forks, so that parent and child agree on the folders.
fs::path gRoot;

// Returns gRoot when it is set, because the forked child has a different pid and would otherwise
// compute a folder the parent never cleans up or polls.
fs::path RootFor(const std::string& test)
{
    if (!gRoot.empty())
        return gRoot;
    return fs::temp_directory_path() / ("td-game-" + FolderSafe(test) + "-" + std::to_string(getpid()));
}

// Yields an empty string when the file cannot be opened, since the stream then produces no
// characters.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces a linked folder by a real one whose entries link to the original's.
void Materialize(const fs::path& folder)
{
    // A real folder, made earlier or by create_directories, needs nothing.
    if (!fs::is_symlink(folder))
        return;
    // The target is read before the link is removed; each of its entries then becomes a link in
    // the new folder, so sibling files still resolve to the build's content.
    const fs::path target = fs::read_symlink(folder);
    fs::remove(folder);
    fs::create_directory(folder);
    for (const auto& entry : fs::directory_iterator(target))
        fs::create_symlink(entry.path(), folder / entry.path().filename());
}

// Writes `text` at `relative` inside `data`, turning every linked folder on the way
// into a real one so that the build's content is never written through.
void Override(const fs::path& data, const std::string& relative, const std::string& text)
{
    fs::path at = data;
    const fs::path rel(relative);
    // Walks every component but the last, so for "td/sub/x.xml" the folders data/td and
    // data/td/sub are made real or created, and the file name itself is left to the lines below.
    for (auto part = rel.begin(); part != rel.end(); ++part) {
        if (std::next(part) == rel.end())
            break;
        at /= *part;
        if (fs::exists(fs::symlink_status(at)))
            Materialize(at);
        else
            fs::create_directories(at);
    }
    const fs::path file = data / rel;
    // An existing entry is removed first: if it is a link to the build's file, opening it for
    // writing would truncate the build's content instead of replacing the link.
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

// Appends each notification to the owner's vectors in arrival order; it holds a raw owner pointer,
// so it must be detached from the sound system before the harness goes.
class GameHarness::Recorder : public SoundObserver {
public:
    explicit Recorder(GameHarness* owner) : owner(owner) {}
    void onSoundPlayed(std::wstring_view name, bool) override { owner->sounds.emplace_back(name); }
    void onMusicStarted(const std::string& file) override { owner->music.push_back(file); }
    GameHarness* owner;
};

GameHarness::GameHarness(const std::string& testName, const GameSetup& setup)
    : test(testName), root(RootFor(testName)), data(root / "content"), extraArgs(setup.extraArgs)
{
    // Clears anything left under this root by an earlier run before the fresh folders are made.
    fs::remove_all(root);
    for (const char* folder : {"content", "data-home", "run", "home"})
        fs::create_directories(root / folder);
    // The environment must be set before Start, so that the game's per-user folders and its
    // drivers take these values.
    setenv("XDG_DATA_HOME", (root / "data-home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Win32_TestSetDisplaySize(setup.displayWidth, setup.displayHeight);
    WriteContent(setup);

    std::string profiles = setup.profiles;
    // Without profiles from the test, a windowed game gets a single-profile file whose fs value is
    // 0; a full-screen game gets no file.
    if (profiles.empty() && setup.windowed)
        profiles = "<Profiles currentProfile=\"Player01234567890123456789\">\n"
                   "    <Profile name=\"Player01234567890123456789\">\n"
                   "        <fs v=\"0\"/>\n"
                   "    </Profile>\n"
                   "</Profiles>\n";
    if (!profiles.empty()) {
        // No game folder is set yet at this point, so UserFolder gives the default folder name.
        fs::create_directories(UserFolder());
        std::ofstream(UserFolder() / "profiles.xml", std::ios::binary) << profiles;
    }
    Win32_SetMessageBoxesToStderr(true);
}

GameHarness::~GameHarness()
{
    // The recorder is detached only while it is still the registered observer, so the sound system
    // never calls into a deleted Recorder; recorder is null when Start failed.
    if (SoundSystem::Exists() && SoundSystem::Instance()->observer == recorder)
        SoundSystem::Instance()->observer = nullptr;
    delete recorder;
}

void GameHarness::WriteContent(const GameSetup& setup)
{
    for (const auto& entry : fs::directory_iterator(kContent))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    // The game appends missing text keys to this file: each game gets its own copy.
    if (!setup.contentFiles.count("td/strings_en.csv"))
        Override(data, "td/strings_en.csv", ReadFile(fs::path(kContent) / "td" / "strings_en.csv"));
    for (const auto& [path, text] : setup.contentFiles)
        Override(data, path, text);
    for (const std::string& path : setup.removedFiles) {
        // Override first makes every folder on the way real, so the removal deletes only this
        // game's link, never the build's file.
        Override(data, path, std::string());
        fs::remove(data / path);
    }
    // Installed content has not changed for a while; a folder written this second is
    // listed again at every lookup, which a player's game never does.
    const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Links are skipped because last_write_time follows them and would change the build's own
    // folders.
    fs::last_write_time(data, settled);
    for (auto it = fs::recursive_directory_iterator(data); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory() && !it->is_symlink())
            fs::last_write_time(it->path(), settled);
}

Game* GameHarness::game() const
{
    return static_cast<Game*>(GetApplication());
}

GEResultEnum GameHarness::Start()
{
    Game* g = game();
    // A nonzero Init result is returned unchanged; the arguments must be set after Init and before
    // Startup.
    if (GEResultEnum result = g->Init())
        return result;
    g->args = {L"--data_path", data.wstring()};
    g->args.insert(g->args.end(), extraArgs.begin(), extraArgs.end());
    const GEResultEnum result = g->Startup();
    // The recorder is installed only on GE_OK, so after a failed start sounds and music stay
    // empty.
    if (result == GE_OK) {
        recorder = new Recorder(this);
        SoundSystem::Instance()->observer = recorder;
    }
    return result;
}

void GameHarness::Step(int frames, float dt)
{
    base::Task* loop = game();
    // Stops early once the loop reports done, as after Close; afterFrame runs after every pass.
    for (int i = 0; i < frames && !loop->IsDone(); ++i) {
        (void)loop->Update(dt); // a failed frame shows in what the test checks; the next runs, as in the game
        if (afterFrame)
            afterFrame();
    }
}

void GameHarness::StepSeconds(float seconds)
{
    // Rounds to the nearest whole frame: 0.5 s at 1/60 s gives 30.5, so 30 frames; 0.01 s gives
    // 1.1, so 1 frame.
    Step(static_cast<int>(seconds / kStep + 0.5f));
}

bool GameHarness::StepUntil(const std::function<bool()>& done, int maxFrames)
{
    // Checks before each frame and once after the last, so a condition that is already true costs
    // no frame, and at most maxFrames frames run.
    for (int i = 0; i < maxFrames; ++i) {
        if (done())
            return true;
        Step();
    }
    return done();
}

void GameHarness::Post(unsigned message, unsigned long long wParam, long long lParam, long character)
{
    Game* g = game();
    // Before Start, or after a failed one, there is no window, and the test fails here instead of
    // crashing.
    if (!g->window || !g->window->hwnd) {
        ADD_FAILURE() << "no window to send input to";
        return;
    }
    Win32_TestPostMessage(g->window->hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam),
                          character);
}

void GameHarness::ToClient(float x, float y, int& cx, int& cy) const
{
    const Game* g = game();
    // Inverts the game's window-to-design mapping by dividing by the scale, subtracting the offset
    // and rounding: with scale 0.5 and offset 0, x 512 gives 1024.5, so 1024.
    cx = static_cast<int>(x / g->converterScale.x - g->converterOffset.x + 0.5f);
    cy = static_cast<int>(y / g->converterScale.y - g->converterOffset.y + 0.5f);
}

void GameHarness::MouseMove(float x, float y)
{
    int cx = 0, cy = 0;
    ToClient(x, y, cx, cy);
    Post(WM_MOUSEMOVE, 0, MAKELPARAM(cx, cy));
}

void GameHarness::MouseDown(float x, float y)
{
    int cx = 0, cy = 0;
    ToClient(x, y, cx, cy);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx, cy));
}

void GameHarness::MouseUp(float x, float y)
{
    int cx = 0, cy = 0;
    ToClient(x, y, cx, cy);
    Post(WM_LBUTTONUP, 0, MAKELPARAM(cx, cy));
}

void GameHarness::Click(float x, float y)
{
    // The move comes first so that hover state matches a player's, and each message gets its own
    // frame.
    MouseMove(x, y);
    Step();
    MouseDown(x, y);
    Step();
    MouseUp(x, y);
    Step();
}

void GameHarness::DoubleClick(float x, float y)
{
    Click(x, y);
    int cx = 0, cy = 0;
    ToClient(x, y, cx, cy);
    // The second press is posted as a double-click message instead of a button-down, as the system
    // reports it.
    Post(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cx, cy));
    Step();
    MouseUp(x, y);
    Step();
}

void GameHarness::Wheel(float x, float y, int notches)
{
    int cx = 0, cy = 0;
    ToClient(x, y, cx, cy);
    // The uint16 cast keeps a negative count in the high word: -1 notch gives 0xFF88, so wParam is
    // 0xFF880000.
    const auto delta = static_cast<unsigned long long>(static_cast<std::uint16_t>(notches * 120));
    Post(WM_MOUSEWHEEL, delta << 16, MAKELPARAM(cx, cy));
}

void GameHarness::KeyDown(int virtualKey, wchar_t character)
{
    // The lParam of 1 is the repeat count; the typed character goes to the message queue alongside
    // the message.
    Post(WM_KEYDOWN, static_cast<unsigned long long>(virtualKey), 1, static_cast<long>(character));
}

void GameHarness::KeyUp(int virtualKey)
{
    Post(WM_KEYUP, static_cast<unsigned long long>(virtualKey), 1);
}

void GameHarness::Key(int virtualKey, wchar_t character)
{
    KeyDown(virtualKey, character);
    Step();
    KeyUp(virtualKey);
    Step();
}

void GameHarness::Deactivate()
{
    Post(WM_ACTIVATEAPP, 0, 0);
}

void GameHarness::Activate()
{
    Post(WM_ACTIVATEAPP, 1, 0);
}

void GameHarness::Close(int maxFrames)
{
    Post(WM_CLOSE, 0, 0);
    Step(maxFrames);
}

int GameHarness::Screen() const
{
    return ToInt(game()->screenId());
}

fs::path GameHarness::UserFolder() const
{
    // Uses the running game's folder once it is set, otherwise the default; data-home matches the
    // XDG_DATA_HOME set in the constructor.
    const Game* g = Game::sInstance;
    const std::wstring folder = g && !g->gameFolder.empty() ? g->gameFolder : L"ZavavEdovari";
    return root / "data-home" / "Brenwick" / folder;
}

std::string GameHarness::ProfilesXml() const
{
    return ReadFile(UserFolder() / "profiles.xml");
}

void GameHarness::MarkReady()
{
    // The parent of RunGameAndKill polls for this file under the shared root.
    std::ofstream(root / "ready") << "ready";
}

std::string GameHarness::LogHtml() const
{
    return ReadFile(UserFolder() / "log.html");
}

bool GameHarness::ReadPixels(std::vector<std::uint32_t>& argb, int& width, int& height) const
{
    const Game* g = game();
    // Before the renderer and its device exist there are no pixels to read.
    if (!g->render || !g->render->GetDevice())
        return false;
    return D3D9Test_ReadWindow(g->render->GetDevice(), argb, width, height);
}

std::string GameHarness::Screenshot(const std::string& step)
{
    std::vector<std::uint32_t> argb;
    int width = 0, height = 0;
    if (!ReadPixels(argb, width, height) || width <= 0 || height <= 0) {
        ADD_FAILURE() << "no pixels for the screenshot " << step;
        return std::string();
    }
    const fs::path folder = fs::path(GE_BINARY_DIR) / "test-shots" / FolderSafe(test);
    fs::create_directories(folder);
    const std::string path = (folder / (FolderSafe(step) + ".png")).string();
    if (!WritePng(path, argb, width, height)) {
        ADD_FAILURE() << "cannot write " << path;
        return std::string();
    }
    // Static, so the side panels are read from the content once per process and reused for every
    // screenshot.
    static const SideBarCheck sideBars(kContent);
    EXPECT_TRUE(sideBars.Ready()) << "the side panels of the content cannot be read";
    const std::string drawnInTheBars = sideBars.Check(argb, width, height);
    EXPECT_TRUE(drawnInTheBars.empty()) << path << ": " << drawnInTheBars;
    return path;
}

void RunGame(const std::string& test, const GameSetup& setup, const std::function<void(GameHarness&)>& script,
             const std::function<void(const fs::path& userFolder)>& afterExit, int timeoutSeconds)
{
    // Cleared first so that RootFor computes a fresh root instead of returning the previous run's.
    gRoot.clear();
    gRoot = RootFor(test);
    const fs::path root = gRoot;
    // Flushed before fork, so buffered output is not printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        {
            // The inner scope destroys the harness, detaching the recorder, before the singletons
            // go.
            GameHarness harness(test, setup);
            script(harness);
        }
        // Read before the singletons are destroyed and checked again after, since their
        // destruction can add failures.
        const bool failed = ::testing::Test::HasFailure();
        std::fflush(stdout);
        std::fflush(stderr);
        // The singletons go in their own order, as at the end of the program (the exit
        // save of the profiles among them), while the libraries' statics still stand;
        // the process then ends without running the exit handlers a second time.
        base::DestroySingletones();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(failed || ::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pid_t done = 0;
    // Polls without blocking every 5 ms until the child ends or the deadline passes.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        // On timeout the child is killed and reaped, so no zombie remains.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << test << ": the game did not finish within " << timeoutSeconds << " s";
    } else if (WIFSIGNALED(status)) {
        ADD_FAILURE() << test << ": the game died of signal " << WTERMSIG(status);
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0) << test << ": the game's script failed (see its output above)";
    }
    // afterExit runs only after a normal exit, never after a kill or a signal.
    if (afterExit && done != 0 && WIFEXITED(status))
        afterExit(root / "data-home" / "Brenwick" / "ZavavEdovari");
    fs::remove_all(root);
    gRoot.clear();
}

void RunGameAndKill(const std::string& test, const GameSetup& setup,
                    const std::function<void(GameHarness&)>& script, std::chrono::microseconds killAfter,
                    const std::function<void(const fs::path& userFolder)>& afterKill)
{
    gRoot.clear();
    gRoot = RootFor(test);
    const fs::path root = gRoot;
    // Removes any ready file left over, which would otherwise end the wait at once.
    fs::remove(root / "ready");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        {
            GameHarness harness(test, setup);
            script(harness);
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    pid_t done = 0;
    // Waits for the ready file, the child's end, or 60 s, whichever comes first.
    while (!fs::exists(root / "ready") && (done = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (done == 0) {
        std::this_thread::sleep_for(killAfter);
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        // A child that exits during the killAfter sleep is reaped with a normal status and counted
        // as ending too early.
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            ADD_FAILURE() << test << ": the game ended before it was killed";
        else
            afterKill(root / "data-home" / "Brenwick" / "ZavavEdovari");
    } else {
        ADD_FAILURE() << test << ": the game ended before it was ready";
    }
    fs::remove_all(root);
    gRoot.clear();
}
