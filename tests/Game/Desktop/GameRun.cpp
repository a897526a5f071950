/*
 * Sets up a private folder tree for one run of the game binary and launches the game inside it.
 * The tree sits under the system temporary folder and is named after the test and the process id.
 * Its data folder mirrors the built content through symlinks, except the strings file, which is a
 * real copy. StartCopy points HOME and the XDG folders into the tree, and Start uses it for the
 * member `game`. Extra copies share the same folders but can write stderr to a separate file. The
 * destructor kills the game before deleting the tree.
 */
#include "tests/Game/Desktop/GameRun.h"

#include <csignal>
#include <unistd.h>
#include <vector>

namespace desktop {

namespace {

namespace fs = std::filesystem;

const char* const kProgram = GE_BINARY_DIR "/bin/zavavedovari";
const char* const kContent = GE_BINARY_DIR "/content";

} // namespace

GameRun::GameRun(const std::string& name)
    : root(fs::temp_directory_path() / ("td-desktop-" + name + "-" + std::to_string(getpid())))
{
    // Leftovers from an earlier run with the same name and pid are cleared first. Otherwise
    // create_symlink would throw on entries that already exist.
    fs::remove_all(root);
    for (const char* folder : {"data", "data/td", "data-home", "run", "home"})
        fs::create_directories(root / folder);
    // The content through links, but the strings file, which the game may append to.
    for (const auto& entry : fs::directory_iterator(kContent))
        if (entry.path().filename() != "td")
            fs::create_symlink(entry.path(), root / "data" / entry.path().filename());
    // "td" is a real folder rather than a link, so the game can be given a private copy of the
    // strings file. Writes to that copy never reach the built content.
    for (const auto& entry : fs::directory_iterator(fs::path(kContent) / "td")) {
        const fs::path to = root / "data" / "td" / entry.path().filename();
        if (entry.path().filename() == "strings_en.csv")
            fs::copy_file(entry.path(), to);
        else
            fs::create_symlink(entry.path(), to);
    }
}

GameRun::~GameRun()
{
    game.Kill(); // before its folders go
    fs::remove_all(root);
}

bool GameRun::Start(const std::string& display, const std::vector<std::string>& env)
{
    return StartCopy(display, game, "stderr.txt", env);
}

bool GameRun::StartCopy(const std::string& display, ChildProcess& copy, const std::string& stderrName,
                        const std::vector<std::string>& env) const
{
    // These come first and the caller's `env` entries follow them. XDG_DATA_HOME is set to the
    // tree's data-home folder, which is where UserFolder looks.
    std::vector<std::string> entries{"DISPLAY=" + display,
                                     "SDL_VIDEODRIVER=x11",
                                     "SDL_AUDIODRIVER=dummy",
                                     "XDG_DATA_HOME=" + (root / "data-home").string(),
                                     "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                     "HOME=" + (root / "home").string()};
    entries.insert(entries.end(), env.begin(), env.end());
    // Stderr goes to a file in the tree's root, so Stderr(stderrName) reads it back later.
    return copy.Start(kProgram, {"--data_path", (root / "data").string()}, entries, root / stderrName);
}

int GameRun::WaitExit(std::chrono::milliseconds limit)
{
    return game.WaitExit(limit);
}

int GameRun::Terminate(std::chrono::milliseconds limit, int signal)
{
    // If the signal cannot be sent, this returns -1 straight away, without waiting.
    if (!game.Signal(signal))
        return -1;
    return game.WaitExit(limit);
}

fs::path GameRun::UserFolder() const
{
    return root / "data-home" / "Brenwick" / "ZavavEdovari";
}

std::string GameRun::ProfilesXml() const
{
    return ReadTextFile(UserFolder() / "profiles.xml");
}

std::string GameRun::Log() const
{
    return ReadTextFile(UserFolder() / "log.html");
}

std::string GameRun::Stderr(const std::string& name) const
{
    return ReadTextFile(root / name);
}

} // namespace desktop
