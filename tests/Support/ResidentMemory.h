#pragma once
// The resident memory of this process (a game run's child), for the tests that bound
// what hostile content may cost.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

// In MiB: `field` "VmRSS:" now, "VmHWM:" at its peak; -1 when unreadable.
inline long ResidentMib(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size())) / 1024;
    return -1;
}

// Ends this process at once, with a line, when its resident memory passes `limitMib`
// while the guard lives: text laid out without end eats memory within one frame,
// faster than any check between frames could see.
class ResidentMemoryGuard {
public:
    explicit ResidentMemoryGuard(long limitMib)
        : watcher([this, limitMib] {
              while (!done) {
                  if (const long now = ResidentMib("VmRSS:"); now > limitMib) {
                      std::fprintf(stderr, "The resident memory passed %ld MB: %ld MB\n", limitMib, now);
                      std::_Exit(3);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~ResidentMemoryGuard()
    {
        done = true;
        watcher.join();
    }
    ResidentMemoryGuard(const ResidentMemoryGuard&) = delete;
    ResidentMemoryGuard& operator=(const ResidentMemoryGuard&) = delete;

private:
    std::atomic<bool> done{false};
    std::thread watcher;
};
