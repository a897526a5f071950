#pragma once
// The SDL2_mixer functions the audio library calls, looked up at run time rather than
// linked: the mixer's shared library maps about thirty more (codecs, sound servers)
// that would otherwise be loaded before main, and the audio is first needed well after
// the program's start.
#include <SDL_mixer.h>

// Each function the table holds, by its name without the "Mix_" prefix.
#define GE_MIXER_FUNCTIONS(X)                                                                                \
    X(Init)                                                                                                  \
    X(Quit)                                                                                                  \
    X(OpenAudio)                                                                                             \
    X(CloseAudio)                                                                                            \
    X(AllocateChannels)                                                                                      \
    X(LoadWAV_RW)                                                                                            \
    X(LoadMUS_RW)                                                                                            \
    X(LoadMUSType_RW)                                                                                        \
    X(FreeChunk)                                                                                             \
    X(FreeMusic)                                                                                             \
    X(HookMusicFinished)                                                                                     \
    X(PlayChannel)                                                                                           \
    X(PlayMusic)                                                                                             \
    X(Volume)                                                                                                \
    X(VolumeMusic)                                                                                           \
    X(HaltChannel)                                                                                           \
    X(HaltMusic)                                                                                             \
    X(FadeOutMusic)                                                                                          \
    X(Pause)                                                                                                 \
    X(Resume)                                                                                                \
    X(Paused)                                                                                                \
    X(PauseMusic)                                                                                            \
    X(ResumeMusic)                                                                                           \
    X(PausedMusic)                                                                                           \
    X(Playing)                                                                                               \
    X(PlayingMusic)

class MixerLibrary {
public:
    // Starts loading the library on a worker thread, unless a load was started already.
    // Only once no process forks any more: a thread running at a fork can leave a lock
    // taken in the child.
    static void LoadAhead();
    // The table, from any thread: waits for a load under way, or loads on the calling
    // thread when none was started. Null when the library or one of its functions
    // cannot be found; the first caller to learn it logs what is missing.
    static const MixerLibrary* Get();

#define GE_MIXER_FIELD(name) decltype(&::Mix_##name) name = nullptr;
    GE_MIXER_FUNCTIONS(GE_MIXER_FIELD)
#undef GE_MIXER_FIELD
};

// Test hook: forgets the table, after any load under way, so that the next Get loads
// from `file` (a shared library's name or path; null: the mixer's own). Tables handed
// out before stay valid. Engine code never calls it.
void MixerLibraryTest_LoadFrom(const char* file);
