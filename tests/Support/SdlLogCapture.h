/*
 * Saves SDL's current log output function and its data, installs Keep in their place, and restores
 * both on destruction; while an instance lives, messages are stored but not passed on to the
 * previous function.
 */
#pragma once
// Collects the lines written through SDL's log while it lives (on any thread).
#include <SDL.h>

#include <mutex>
#include <string>
#include <vector>

class SdlLogCapture {
public:
    SdlLogCapture()
    {
        SDL_LogGetOutputFunction(&previous_, &previousData_);
        SDL_LogSetOutputFunction(&Keep, this);
    }
    ~SdlLogCapture() { SDL_LogSetOutputFunction(previous_, previousData_); }
    // The installed callback holds this object's address, so a copy would leave SDL writing into
    // the original.
    SdlLogCapture(const SdlLogCapture&) = delete;
    SdlLogCapture& operator=(const SdlLogCapture&) = delete;

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    size_t Count(const std::string& part) const
    {
        size_t n = 0;
        // A line counts once however often it holds the part; an empty part matches every line.
        for (const std::string& line : Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }

private:
    static void Keep(void* self, int, SDL_LogPriority, const char* message)
    {
        auto* capture = static_cast<SdlLogCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->mutex_);
        capture->lines_.emplace_back(message);
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    SDL_LogOutputFunction previous_ = nullptr;
    void* previousData_ = nullptr;
};
