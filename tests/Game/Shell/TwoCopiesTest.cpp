// Two copies of the program started at the same moment on one per-user folder, many
// times over, headless: over a good profile and over a damaged one with a good backup.
// One copy runs, the other steps aside at once with nothing there touched, and the
// progress is still what the next start reads.
#include "tests/Support/ChildProcess.h"
#include "tests/Support/GameProcess.h"
#include "tests/Support/XServer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kProgram = GE_BINARY_DIR "/bin/zavavedovari";

const char* const kProgress = "<Profiles currentProfile=\"Keeper\">\n"
                              "    <Profile name=\"Keeper\" lastEpisode=\"2\">\n"
                              "        <gems amount=\"77\"/>\n"
                              "    </Profile>\n"
                              "</Profiles>\n";

// The environment of a headless copy with its per-user folders under `root`.
std::vector<std::string> Environment(const fs::path& root)
{
    return {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_RUNTIME_DIR=" + (root / "run").string(), "HOME=" + (root / "home").string()};
}

// A fresh per-user folder with the progress in "profiles.xml", or in its backup beside
// a damaged "profiles.xml".
void PutProgress(const fs::path& user, bool damaged)
{
    fs::remove_all(user);
    fs::create_directories(user);
    std::ofstream(user / "profiles.xml", std::ios::binary) << (damaged ? "not xml" : kProgress);
    if (damaged)
        std::ofstream(user / "profiles.xml.bak", std::ios::binary) << kProgress;
}

// Every file of a folder with its text and the time it was last written.
// Every file of a folder with its text and the time it was last written (what is no
// file, such as a link, with its time alone).
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const bool file = entry.is_regular_file();
        files[entry.path().filename().string()] = {file ? ReadTextFile(entry.path()) : std::string(),
                                                   file ? entry.last_write_time() : fs::file_time_type()};
    }
    return files;
}

// The text the next start reads its profiles from: "profiles.xml" when it holds
// profiles, else its backup.
std::string WhatTheNextStartReads(const fs::path& user)
{
    for (const char* name : {"profiles.xml", "profiles.xml.bak"}) {
        const std::string text = ReadTextFile(user / name);
        tinyxml2::XMLDocument document;
        if (!text.empty() && document.Parse(text.c_str(), text.size()) == tinyxml2::XML_SUCCESS &&
            document.FirstChildElement("Profiles") &&
            document.FirstChildElement("Profiles")->Attribute("currentProfile"))
            return text;
    }
    return std::string();
}

TEST(TwoCopies, StartedTogetherOneRunsAndTheProgressStays)
{
    const fs::path root = fs::temp_directory_path() / ("td-two-copies-" + std::to_string(getpid()));
    fs::remove_all(root);
    MakeContent(root / "content");
    const fs::path user = root / "data" / "Brenwick" / "ZavavEdovari";
    const struct {
        const char* what;
        bool damaged; // "profiles.xml" cannot be read; its backup holds the progress
    } cases[] = {{"a good profile", false}, {"a damaged profile with a good backup", true}};
    constexpr int kRounds = 12;
    for (const auto& c : cases) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << c.what << ", round " << round);
            PutProgress(user, c.damaged);

            // Both wait at a FIFO and go on together once it opens for writing: the
            // same moment, to well within a millisecond.
            const fs::path gate = root / "gate";
            fs::remove(gate);
            ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
            ChildProcess copies[2];
            const fs::path errors[2] = {root / "stderr-0.txt", root / "stderr-1.txt"};
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(copies[i].Start("/bin/sh",
                                            {"-c", ": < \"$0\"; exec \"$@\"", gate.string(), kProgram,
                                             "--data_path", (root / "content").string()},
                                            Environment(root), errors[i]));
            // Opening the FIFO's other end waits for a reader; then both go.
            std::this_thread::sleep_for(50ms);
            close(open(gate.c_str(), O_WRONLY));
            // The copy that steps aside ends on its own, at once; one whose renderer came
            // up runs the game.
            const auto running = [&](int i) {
                return ReadTextFile(errors[i]).find("Max texture Width") != std::string::npos;
            };
            int ended = -1;
            int status = -1;
            const auto end = std::chrono::steady_clock::now() + 60s;
            while (ended < 0 && !(running(0) && running(1)) && std::chrono::steady_clock::now() < end) {
                for (int i = 0; i < 2 && ended < 0; ++i)
                    if ((status = copies[i].WaitExit(0ms)) != -1)
                        ended = i;
                std::this_thread::sleep_for(5ms);
            }
            ASSERT_NE(ended, -1) << "both copies run:\n"
                                 << ReadTextFile(errors[0]) << ReadTextFile(errors[1]);
            const int other = 1 - ended;
            EXPECT_EQ(status, 0) << ReadTextFile(errors[ended]);
            EXPECT_NE(ReadTextFile(errors[ended]).find("is already running"), std::string::npos)
                << ReadTextFile(errors[ended]);
            EXPECT_EQ(copies[other].WaitExit(0ms), -1) << "no copy runs:\n" << ReadTextFile(errors[other]);
            copies[other].Signal(SIGTERM);
            copies[other].WaitExit(60s);
            copies[other].Kill();

            EXPECT_NE(WhatTheNextStartReads(user).find("name=\"Keeper\""), std::string::npos)
                << "the progress is lost:\n"
                << ReadTextFile(user / "profiles.xml");
            if (c.damaged) {
                EXPECT_EQ(ReadTextFile(user / "profiles.xml.damaged"), "not xml");
                EXPECT_FALSE(fs::exists(user / "profiles.xml.damaged-2"))
                    << "a good file was taken for damaged";
            }
            if (HasFailure())
                break;
        }
    }
    fs::remove_all(root);
}

// A first copy that holds the folder but has made no window yet (its display does not
// answer here, so it stays at that moment): a second copy steps aside all the same, and
// every file of the folder stays as it was; also where the lock file cannot be made,
// something else standing at its name.
TEST(TwoCopies, ACopyStillStartingKeepsItsFolder)
{
    const fs::path root = fs::temp_directory_path() / ("td-copy-starting-" + std::to_string(getpid()));
    fs::remove_all(root);
    MakeContent(root / "content");
    const fs::path user = root / "data" / "Brenwick" / "ZavavEdovari";
    enum class AtLockName { Nothing, Folder, DanglingLink };
    const struct {
        const char* what;
        bool damaged;
        AtLockName atLockName;
    } cases[] = {
        {"a good profile", false, AtLockName::Nothing},
        {"a damaged profile with a good backup", true, AtLockName::Nothing},
        {"a folder named as the lock file", false, AtLockName::Folder},
        {"a damaged profile and a dangling link named as the lock file", true, AtLockName::DanglingLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutProgress(user, c.damaged);
        if (c.atLockName == AtLockName::Folder)
            fs::create_directory(user / "instance.lock");
        if (c.atLockName == AtLockName::DanglingLink)
            fs::create_symlink(root / "gone" / "lock", user / "instance.lock");
        XServer server;
        ASSERT_TRUE(server.Start()) << "Xvfb (scripts/setup.sh installs it) did not start";
        server.Freeze(true);
        ChildProcess first;
        std::vector<std::string> env = Environment(root);
        env.insert(env.end(), {"SDL_VIDEODRIVER=x11", "DISPLAY=" + server.display});
        ASSERT_TRUE(
            first.Start(kProgram, {"--data_path", (root / "content").string()}, env, root / "first.txt"));
        // It has read its profiles; its window waits for the display.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (ReadTextFile(root / "first.txt").find("Screen mode from the profile") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(first.WaitExit(0ms), -1) << ReadTextFile(root / "first.txt");
        const auto before = Snapshot(user);

        ChildProcess second;
        ASSERT_TRUE(second.Start(kProgram, {"--data_path", (root / "content").string()}, Environment(root),
                                 root / "second.txt"));
        const auto secondEnd = std::chrono::steady_clock::now() + 60s;
        int status = -1;
        while ((status = second.WaitExit(0ms)) == -1 &&
               ReadTextFile(root / "second.txt").find("Max texture Width") == std::string::npos &&
               std::chrono::steady_clock::now() < secondEnd)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(status, 0) << "the second copy runs beside the first:\n"
                             << ReadTextFile(root / "second.txt");
        EXPECT_NE(ReadTextFile(root / "second.txt").find("is already running"), std::string::npos)
            << ReadTextFile(root / "second.txt");
        EXPECT_TRUE(Snapshot(user) == before) << "the second copy touched the folder";
        EXPECT_EQ(first.WaitExit(0ms), -1) << ReadTextFile(root / "first.txt");
        second.Kill();
        first.Kill();
        server.End();
    }
    fs::remove_all(root);
}

} // namespace
