#include "Platform/Bass/MixerLibrary.h"

#include <SDL.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

constexpr const char* kMixerFile = "libSDL2_mixer-2.0.so.0";

struct Loader {
    std::mutex mutex;
    std::condition_variable loaded;
    std::string file = kMixerFile;
    bool started = false;
    bool done = false;
    const MixerLibrary* table = nullptr;
    std::string failure; // what was missing, until it is logged
    // Every table made, never freed: a caller may keep one past a test's reload.
    std::vector<std::unique_ptr<MixerLibrary>> tables;
};

// Never destroyed: a load started ahead may still run while the program exits.
Loader& loader()
{
    static Loader* instance = new Loader;
    return *instance;
}

// The library is never unloaded: a table handed out may still be in use on any thread.
std::unique_ptr<MixerLibrary> load(const std::string& file, std::string& failure)
{
    void* library = SDL_LoadObject(file.c_str());
    if (!library) {
        failure = "the audio mixer's library " + file + " cannot be loaded (" + SDL_GetError() + ")";
        return nullptr;
    }
    auto table = std::make_unique<MixerLibrary>();
    const auto find = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(SDL_LoadFunction(library, name));
        if (!slot && failure.empty())
            failure = "the audio mixer's library " + file + " lacks the function " + name;
    };
#define GE_MIXER_FIND(name) find(table->name, "Mix_" #name);
    GE_MIXER_FUNCTIONS(GE_MIXER_FIND)
#undef GE_MIXER_FIND
    if (!failure.empty())
        return nullptr;
    return table;
}

// Loads from the loader's file and publishes the result; the lock is held on entry
// and on return, but not during the load.
void loadAndPublish(Loader& l, std::unique_lock<std::mutex>& lock)
{
    const std::string file = l.file;
    lock.unlock();
    std::string failure;
    std::unique_ptr<MixerLibrary> table = load(file, failure);
    lock.lock();
    l.table = table.get();
    if (table)
        l.tables.push_back(std::move(table));
    l.failure = std::move(failure);
    l.done = true;
    l.loaded.notify_all();
}

} // namespace

void MixerLibrary::LoadAhead()
{
    Loader& l = loader();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.started)
        return;
    l.started = true;
    std::thread([&l] {
        std::unique_lock<std::mutex> workerLock(l.mutex);
        loadAndPublish(l, workerLock);
    }).detach();
}

const MixerLibrary* MixerLibrary::Get()
{
    Loader& l = loader();
    std::unique_lock<std::mutex> lock(l.mutex);
    if (!l.started) {
        l.started = true;
        loadAndPublish(l, lock);
    }
    l.loaded.wait(lock, [&] { return l.done; });
    if (!l.failure.empty()) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Sound: %s; the game runs silent.", l.failure.c_str());
        l.failure.clear();
    }
    return l.table;
}

void MixerLibraryTest_LoadFrom(const char* file)
{
    Loader& l = loader();
    std::unique_lock<std::mutex> lock(l.mutex);
    if (l.started)
        l.loaded.wait(lock, [&] { return l.done; });
    l.file = file ? file : kMixerFile;
    l.started = false;
    l.done = false;
    l.table = nullptr;
    l.failure.clear();
}
