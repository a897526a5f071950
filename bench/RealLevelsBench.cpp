// The frame times of the shipped levels as a player meets them: every level played
// through the real game (the harness's frame pass: input, update, frames, drawing,
// replay) by the campaign's scripted player, and once more with every build spot
// holding a tower at its family's last tier (the four families in turn, built when the
// level starts), at the 1024x768 picture in a window and at a 1920x1080 full screen,
// where the picture is scaled. Each frame is timed in three pieces, from the game's own
// record of its frame steps: the update, the recording of the drawing, and the replay
// (with a glFinish after it, so that the rasteriser's work counts in its own frame).
// The CPU time of all the process's threads from one frame's end to the next's is kept
// beside them: the rasteriser's threads wait for a core on a busy machine, and their
// CPU time is the frame's cost that does not depend on what else runs.
// Each display size plays in a child process of its own (the game is a process-wide
// singleton). Writes, per level, p50 and p99 of each piece and of the whole frame.
//
// Usage: bench_real_levels --out <file.json> [--levels 1-1,2-5] [--sizes window,full]
//                          [--modes scripted,built]
#include "Source/TD/Shell/Game.h"
#include "Source/TD/Shell/GameWindow.h"
#include "Source/TD/Towers/TDSpot.h"
#include "Source/TD/Towers/TDTower.h"
#include "Source/TD/World/PrototypeStore.h"
#include "Source/TD/World/TDFrameEntry.h"
#include "Source/TD/World/TDMap.h"
#include "Source/TD/World/TDPlayerStats.h"
#include "Source/TD/World/UnitPrototype.h"
#include "tests/Support/CampaignPlayer.h"
#include "tests/Support/ClickPlayer.h"
#include "tests/Support/GameHarness.h"
#include "tests/Support/WalletAccess.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Size {
    const char* key;
    const char* name;
    int width, height;
    bool fullScreen;
};
constexpr Size kSizes[] = {{"window", "1024x768 window", 0, 0, false},
                           {"full", "1920x1080 full screen", 1920, 1080, true}};
constexpr const char* kModes[] = {"scripted", "built"};
constexpr int kFamilies[] = {10000, 20000, 30000, 40000};

struct Options {
    std::string out;
    std::vector<int> levels; // counted over the whole game from 0
    std::vector<const Size*> sizes;
    std::vector<std::string> modes;
};

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--out") {
            o.out = value;
        } else if (key == "--levels") {
            for (const std::string& level : Split(value)) {
                int episode = 0, index = 0;
                if (std::sscanf(level.c_str(), "%d-%d", &episode, &index) != 2 || episode < 1 ||
                    episode > campaign::kEpisodes || index < 1 || index > campaign::kLevels)
                    return false;
                o.levels.push_back((episode - 1) * campaign::kLevels + index - 1);
            }
        } else if (key == "--sizes") {
            for (const std::string& size : Split(value)) {
                const auto* found = std::find_if(std::begin(kSizes), std::end(kSizes),
                                                 [&](const Size& s) { return size == s.key; });
                if (found == std::end(kSizes))
                    return false;
                o.sizes.push_back(found);
            }
        } else if (key == "--modes") {
            for (const std::string& mode : Split(value)) {
                if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
                    return false;
                o.modes.push_back(mode);
            }
        } else {
            return false;
        }
    }
    if (o.levels.empty())
        for (int level = 0; level < campaign::kEpisodes * campaign::kLevels; ++level)
            o.levels.push_back(level);
    if (o.sizes.empty())
        for (const Size& size : kSizes)
            o.sizes.push_back(&size);
    if (o.modes.empty())
        o.modes.assign(std::begin(kModes), std::end(kModes));
    std::sort(o.levels.begin(), o.levels.end());
    return !o.out.empty();
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::max(0.0, std::ceil(p * double(values.size())) - 1.0));
    return values[std::min(rank, values.size() - 1)];
}

// Every spot of the level holds a tower at its family's last tier, the families in turn.
bool BuildEverySpot(TDMap* map, std::string& error)
{
    int next = 0;
    for (TDSpot* spot : map->spotList()) {
        if (!spot->mEntry || !spot->mEntry->mVisible)
            continue;
        const UnitPrototype* family = map->prototypes()->find(kFamilies[next++ % 4]);
        if (!family) {
            error = "no tower family " + std::to_string(kFamilies[(next - 1) % 4]);
            return false;
        }
        WalletAccess::money(*map->stats()) += 1000000;
        TDTower* tower = map->buildTower(family, spot->mEntry);
        if (!tower) {
            error = "a tower is not built";
            return false;
        }
        if (!family->children.empty())
            tower->upgrade(family->children.back()->levelid, 0.0f);
    }
    return true;
}

// One row of the table: the level's frame pieces, in milliseconds.
struct Row {
    std::string size, mode, level, result;
    size_t frames = 0;
    std::vector<double> update, record, replay, frame, cpu;
};

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string Json(const Row& r)
{
    char text[1280];
    std::snprintf(
        text, sizeof text,
        "{\"size\": \"%s\", \"mode\": \"%s\", \"level\": \"%s\", \"result\": \"%s\", \"frames\": %zu, "
        "\"update_p50\": %.3f, \"update_p99\": %.3f, \"record_p50\": %.3f, \"record_p99\": %.3f, "
        "\"replay_p50\": %.3f, \"replay_p99\": %.3f, \"frame_p50\": %.3f, \"frame_p99\": %.3f, "
        "\"cpu_p50\": %.3f, \"cpu_p99\": %.3f}",
        r.size.c_str(), r.mode.c_str(), r.level.c_str(), r.result.c_str(), r.frames,
        Percentile(r.update, 0.5), Percentile(r.update, 0.99), Percentile(r.record, 0.5),
        Percentile(r.record, 0.99), Percentile(r.replay, 0.5), Percentile(r.replay, 0.99),
        Percentile(r.frame, 0.5), Percentile(r.frame, 0.99), Percentile(r.cpu, 0.5), Percentile(r.cpu, 0.99));
    return text;
}

// Plays the levels at one size, appending a JSON line per level and mode to `out`;
// false, with the reason in `error`, when the game does not get where it should.
bool PlaySize(const Size& size, const Options& o, std::FILE* out, std::string& error)
{
    GameSetup setup;
    // Every level open and the tutorial done, as the campaign leaves the profile.
    setup.profiles = campaign::ProfileWonUpTo(campaign::kEpisodes * campaign::kLevels, size.fullScreen);
    setup.displayWidth = size.width;
    setup.displayHeight = size.height;
    GameHarness h(std::string("RealLevels-") + size.key, setup);
    if (h.Start() != GE_OK) {
        error = "the game does not start";
        return false;
    }
    auto finish = reinterpret_cast<decltype(&glFinish)>(SDL_GL_GetProcAddress("glFinish"));
    Game* game = h.game();
    if (!finish || !campaign::MainMenuToEpisodes(h, error))
        return false;
    int episode = -1;
    for (int index : o.levels) {
        const int e = index / campaign::kLevels, l = index % campaign::kLevels;
        if (e != episode) {
            if (episode >= 0 &&
                (!click::Button(h, L"back") || !campaign::WaitScreen(h, campaign::kEpisodeSelect, 60))) {
                error = "no way back to the episodes";
                return false;
            }
            h.StepSeconds(0.6f);
            if (!campaign::OpenEpisode(h, e, {}, error))
                return false;
            episode = e;
        }
        for (const std::string& mode : o.modes) {
            if (!campaign::StartLevel(h, e, l, {}, error))
                return false;
            TDMap* map = click::Level(h);
            if (mode == "built" && !BuildEverySpot(map, error))
                return false;
            Row row;
            row.size = size.name;
            row.mode = mode == "built" ? "all spots built" : "scripted player";
            row.level = std::to_string(e + 1) + "-" + std::to_string(l + 1);
            // Every frame of play, those the player's clicks step included.
            double cpuBefore = ProcessCpuSeconds();
            h.afterFrame = [&] {
                const auto& steps = game->lastFrameSteps;
                const auto started = std::chrono::steady_clock::now();
                finish();
                const double finished =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                row.update.push_back(steps.update * 1e3);
                row.record.push_back(steps.record * 1e3);
                row.replay.push_back((steps.replay + finished) * 1e3);
                row.frame.push_back((steps.update + steps.record + steps.replay + finished) * 1e3);
                const double cpu = ProcessCpuSeconds();
                row.cpu.push_back((cpu - cpuBefore) * 1e3);
                cpuBefore = cpu;
            };
            campaign::LevelPlayer player(h);
            campaign::PlayOn(h, mode == "scripted" ? &player : nullptr);
            h.afterFrame = nullptr;
            row.frames = row.frame.size();
            row.result = h.Screen() == campaign::kWon    ? "won"
                         : h.Screen() == campaign::kLost ? "lost"
                                                         : "unfinished";
            std::fprintf(out, "%s\n", Json(row).c_str());
            std::fflush(out);
            int stars = 0;
            if (!campaign::LeaveResult(h, stars, error))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s --out <file.json> [--levels 1-1,2-5] [--sizes window,full] "
                     "[--modes scripted,built]\n",
                     argv[0]);
        return 1;
    }
    // The game's own folders go inside the benchmark's temporary folder, removed at exit.
    if (const char* data = std::getenv("XDG_DATA_HOME"))
        setenv("TMPDIR", std::filesystem::path(data).parent_path().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string rows = options.out + ".rows";
    std::FILE* out = std::fopen(rows.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", rows.c_str());
        return 1;
    }
    int failures = 0;
    for (const Size* size : options.sizes) {
        std::fflush(out);
        const pid_t child = fork();
        if (child == 0) {
            std::string error;
            const bool ok = PlaySize(*size, options, out, error);
            if (!ok)
                std::fprintf(stderr, "%s: %s\n", size->name, error.c_str());
            std::fflush(out);
            std::fflush(stderr);
            _exit(ok ? 0 : 2);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the run failed\n", size->name);
            ++failures;
        }
    }
    std::fclose(out);
    // One JSON document of the rows written.
    std::ifstream in(rows);
    std::ofstream json(options.out);
    json << "{\"levels\": [";
    std::string line;
    for (bool first = true; std::getline(in, line); first = false)
        json << (first ? "\n  " : ",\n  ") << line;
    json << "\n]}\n";
    std::remove(rows.c_str());
    return failures == 0 ? 0 : 2;
}
