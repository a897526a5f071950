/*
 * AudioTest hooks a SoundRecorder into the singleton SoundSystem in SetUp. In TearDown it clears
 * the sound table, stops the music and resets every field a test may change, because the singleton
 * outlives each test. Tests write WAV files with PutWav into the temporary folder. They then drive
 * the main-thread side through UpdateUntil or UpdateFor, which call update() about every 5 ms.
 */
#pragma once
// A fresh data folder with generated sounds, the sound system under SDL's dummy
// driver (which mixes in real time), and a recorder of what the game played.
#include "Core/Base/StringEncoding.h"
#include "Platform/Bass/Bass.h"
#include "Source/TD/Audio/SoundObserver.h"
#include "Source/TD/Audio/SoundSystem.h"
#include "Source/TD/Audio/SoundTags.h"
#include "tests/File/FileTestSupport.h"
#include "tests/Support/TestWav.h"

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

class SoundRecorder : public SoundObserver {
public:
    void onSoundPlayed(std::wstring_view name, bool known) override
    {
        // A name the table did not know gets a trailing "?"; for example, an unknown "enemy13hit"
        // is recorded as "enemy13hit?".
        sounds.push_back(std::wstring(name) + (known ? L"" : L"?"));
    }
    void onMusicStarted(const std::string& file) override { music.push_back(file); }

    std::vector<std::wstring> sounds;
    std::vector<std::string> music;
};

class AudioTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The same SoundSystem object serves every test in the process.
        system = SoundSystem::Instance();
        system->observer = &recorder;
    }
    void TearDown() override
    {
        k2::SoundTags::instance()->clear();
        // An empty name stops the music at once without a fade, so no channel carries into the
        // next test.
        system->playMusic(std::string());
        system->mMusicList.clear();
        system->mNextMusic.clear();
        // Cleared so nothing points into a finished test: observer points at this fixture's
        // recorder, and the volume callbacks may capture a test's locals.
        system->observer = nullptr;
        system->profileSoundVolume = nullptr;
        system->profileMusicVolume = nullptr;
        system->mMusicVolume = 1.0f;
        TempFolderTest::TearDown();
    }

    static void PutWav(const std::string& path, double seconds)
    {
        // MakeTestWav returns bytes; they are copied into a std::string for Put.
        const std::vector<uint8_t> wav = MakeTestWav(seconds);
        Put(path, std::string(wav.begin(), wav.end()));
    }

    // Runs the game's per-frame sound update until `done` holds; false after `ms`.
    bool UpdateUntil(const std::function<bool()>& done, Uint32 ms = 5000)
    {
        const Uint32 start = SDL_GetTicks();
        // done is checked before each update, so a condition that already holds returns true
        // without any update; the unsigned tick difference gives the elapsed time.
        while (!done()) {
            if (SDL_GetTicks() - start > ms)
                return false;
            system->update();
            SDL_Delay(5);
        }
        return true;
    }

    // Unlike UpdateUntil, this always runs for the full time, and tests use it to show that
    // nothing further happens.
    void UpdateFor(Uint32 ms)
    {
        const Uint32 start = SDL_GetTicks();
        while (SDL_GetTicks() - start < ms) {
            system->update();
            SDL_Delay(5);
        }
    }

    // Queried straight from BASS, so it reflects the mixer's thread rather than the system's own
    // fields.
    DWORD MusicState() const { return BASS_ChannelIsActive(system->mMusicChannel); }

    SoundSystem* system = nullptr;
    SoundRecorder recorder;
};
