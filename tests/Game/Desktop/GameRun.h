#pragma once
// The game binary itself, run as a player starts it, on an X display: its own data
// folder over the generated content (the game appends missing text keys to its copy
// of the strings), its own per-user folder, and its stderr in a file.
#include "tests/Support/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace desktop {

class GameRun {
public:
    // The folders, under the system's temporary folder, named after `name`.
    explicit GameRun(const std::string& name);
    // Ends a game still running and removes the folders.
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    // Starts the program on `display` ("--data_path" to its data folder); `env` entries
    // ("NAME=value", or "NAME" to remove it) replace those of the run.
    bool Start(const std::string& display, const std::vector<std::string>& env = {});
    // Starts another copy of the program in `copy`, on the same display and folders,
    // its stderr in the file `stderrName` of the run's folder (read with Stderr).
    bool StartCopy(const std::string& display, ChildProcess& copy, const std::string& stderrName,
                   const std::vector<std::string>& env = {}) const;
    pid_t Pid() const { return game.Pid(); }
    // The exit status, or -1 while it still runs after `limit`.
    int WaitExit(std::chrono::milliseconds limit);
    // SIGTERM, as closing the session does (or another signal), then the exit status
    // (-1: it did not end).
    int Terminate(std::chrono::milliseconds limit, int signal = SIGTERM);

    std::filesystem::path UserFolder() const;
    std::string ProfilesXml() const;
    std::string Log() const;
    std::string Stderr(const std::string& name = "stderr.txt") const;

private:
    std::filesystem::path root;
    ChildProcess game;
};

} // namespace desktop
