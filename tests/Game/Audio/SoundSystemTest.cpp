// Music and sample resources of the sound system, under the dummy audio driver.
#include "tests/Game/Audio/AudioFixture.h"

#include "Core/Resource/ResourceManager.h"
#include "Source/TD/Audio/PlayMusicTrack.h"
#include "Source/TD/Audio/Sound.h"
#include "Source/TD/Audio/SoundUpdateTask.h"
#include "tests/Support/LogCapture.h"

#include <memory>

namespace {

using Music = std::vector<std::string>;

TEST_F(AudioTest, AnotherTrackFadesForOneSecondThenSwitches)
{
    PutWav("a.wav", 4.0);
    PutWav("b.wav", 4.0);
    system->playMusic("a.wav");
    ASSERT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
    // Timed from the request, so the measured fade includes the polling delay of the update loop.
    const Uint32 asked = SDL_GetTicks();
    system->playMusic("b.wav");
    EXPECT_EQ(system->mCurrentMusic, "a.wav"); // the change waits for the fade
    EXPECT_EQ(system->getNextMusic(), "b.wav");
    // The switch happens only inside update(), so the loop must keep calling it.
    ASSERT_TRUE(UpdateUntil([&] { return system->mCurrentMusic == "b.wav"; }));
    const Uint32 took = SDL_GetTicks() - asked;
    // 900 ms leaves some slack below the one-second fade for timer granularity.
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 4000u); // the mixer's thread may lag on a busy machine, never run ahead
    EXPECT_EQ(recorder.music, (Music{"a.wav", "b.wav"}));
    EXPECT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
    float volume = 0.0f;
    // Volume is back at full after the fade-out, so the fade does not carry over into the new
    // track.
    BASS_ChannelGetAttribute(system->mMusicChannel, BASS_ATTRIB_VOL, &volume);
    EXPECT_FLOAT_EQ(volume, 1.0f);
}

TEST_F(AudioTest, ThirdRequestDuringAFadeStartsOnlyTheLastTrackOnce)
{
    PutWav("a.wav", 4.0);
    PutWav("b.wav", 4.0);
    PutWav("c.wav", 4.0);
    // With a playlist set, a duplicate end-of-track would advance to the list's next entry, which
    // makes a second end visible.
    system->mMusicList = {"a.wav", "b.wav", "c.wav"};
    system->playMusic("a.wav");
    system->playMusic("b.wav");
    // Lets the fade from a to b get under way before c replaces b as the pending track.
    SDL_Delay(200);
    system->playMusic("c.wav");
    ASSERT_TRUE(UpdateUntil([&] { return system->mCurrentMusic == "c.wav"; }));
    UpdateFor(300); // a second end would stop c and start the playlist's next
    // b never starts, because c replaced it as the next track before the fade finished.
    EXPECT_EQ(recorder.music, (Music{"a.wav", "c.wav"}));
    EXPECT_EQ(system->mCurrentMusic, "c.wav");
    EXPECT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
}

TEST_F(AudioTest, EndOfTrackIsServedByTheMainThreadAndLoopsAOneTrackPlaylist)
{
    PutWav("loop.wav", 0.3);
    // PlayMusicTrack also sets a one-track playlist, which is checked next.
    PlayMusicTrack(L"loop.wav");
    ASSERT_EQ(system->mMusicList, (Music{"loop.wav"}));
    const HSTREAM first = system->mMusicChannel;
    // The track ends on the mixer's thread; nothing changes until the main thread serves it.
    const Uint32 start = SDL_GetTicks();
    // Waits without calling update(), so only the mixer's thread can change the state.
    while (MusicState() != BASS_ACTIVE_STOPPED && SDL_GetTicks() - start < 5000)
        SDL_Delay(5);
    ASSERT_EQ(MusicState(), BASS_ACTIVE_STOPPED);
    // The extra wait shows that the stop alone neither restarts nor replaces the channel.
    SDL_Delay(50);
    EXPECT_EQ(system->mMusicChannel, first);
    EXPECT_EQ(recorder.music.size(), 1u);
    // A single update serves the pending end and starts the same track again.
    system->update();
    EXPECT_EQ(recorder.music, (Music{"loop.wav", "loop.wav"}));
    EXPECT_EQ(system->mCurrentMusic, "loop.wav");
    EXPECT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
}

TEST_F(AudioTest, TheUpdateTaskServesTheEndInTheFrameLoop)
{
    PutWav("loop.wav", 0.2);
    base::Task application(false, false, false, false);
    application.AddChild(new SoundUpdateTask); // deleted by the tree once stopped
    PlayMusicTrack(L"loop.wav");
    const Uint32 start = SDL_GetTicks();
    // Three starts need two ends of the 0.2 s track, served through the task tree's Update rather
    // than by calling system->update directly.
    while (recorder.music.size() < 3 && SDL_GetTicks() - start < 5000) {
        EXPECT_EQ(application.Update(0.01f), GE_OK);
        SDL_Delay(5);
    }
    EXPECT_EQ(recorder.music, (Music{"loop.wav", "loop.wav", "loop.wav"}));
    application.Stop();
    // One more Update after Stop, after which the tree is expected to hold no children.
    EXPECT_EQ(application.Update(0.01f), GE_OK);
    EXPECT_TRUE(application.children.empty());
}

TEST_F(AudioTest, WithoutAPlaylistATrackPlaysOnceAndAskingAgainRestartsIt)
{
    PutWav("once.wav", 0.2);
    system->playMusic("once.wav");
    // Without a playlist the end is served but starts nothing, so the state stays stopped.
    ASSERT_TRUE(UpdateUntil([&] { return MusicState() == BASS_ACTIVE_STOPPED; }));
    UpdateFor(100);
    EXPECT_EQ(recorder.music.size(), 1u);
    EXPECT_EQ(system->mCurrentMusic, "once.wav");
    // Asking for the current name after it has ended starts a new play, unlike the case where the
    // track is still playing.
    system->playMusic("once.wav");
    EXPECT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(recorder.music.size(), 2u);
}

TEST_F(AudioTest, AskingForThePlayingTrackChangesNothing)
{
    PutWav("a.wav", 2.0);
    system->playMusic("a.wav");
    const HSTREAM channel = system->mMusicChannel;
    // Same name while playing: no new channel, no fade and no second notification.
    system->playMusic("a.wav");
    EXPECT_EQ(system->mMusicChannel, channel);
    EXPECT_EQ(recorder.music.size(), 1u);
    EXPECT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
}

TEST_F(AudioTest, EmptyNameStopsAtOnceWithoutAFade)
{
    PutWav("a.wav", 2.0);
    // The playlist is set to show that stopping does not advance it either.
    system->mMusicList = {"a.wav"};
    system->playMusic("a.wav");
    system->playMusic("");
    // All music state is cleared synchronously, before any update.
    EXPECT_EQ(system->mMusicChannel, 0u);
    EXPECT_EQ(system->mMusicStream, nullptr);
    EXPECT_EQ(system->mCurrentMusic, "");
    UpdateFor(100);
    // Only the first start was recorded; a stop is not reported as a music start.
    EXPECT_EQ(recorder.music.size(), 1u);
}

TEST_F(AudioTest, MissingFileLeavesTheMusicStopped)
{
    PutWav("a.wav", 4.0);
    LogCapture log;
    system->playMusic("missing.ogg");
    EXPECT_EQ(system->mMusicChannel, 0u);
    EXPECT_EQ(system->mCurrentMusic, "");
    EXPECT_EQ(log.Count(L"Music 'missing.ogg' not found."), 1);

    // Faded into from a playing track: the old one goes, nothing follows.
    system->playMusic("a.wav");
    // Fading from a playing track to a missing one: the fade still runs, then the channel closes
    // because nothing can start.
    system->playMusic("missing.ogg");
    ASSERT_TRUE(UpdateUntil([&] { return system->mMusicChannel == 0; }));
    UpdateFor(100);
    EXPECT_EQ(system->mCurrentMusic, "");
    EXPECT_EQ(recorder.music, (Music{"a.wav"}));
    EXPECT_EQ(log.Count(L"Music 'missing.ogg' not found."), 2);

    // A track that could not start can be asked for again once it is there.
    system->playMusic("late.wav");
    PutWav("late.wav", 1.0);
    // The failed request left mCurrentMusic empty, so this request for the same name is not taken
    // as the track already playing.
    system->playMusic("late.wav");
    EXPECT_EQ(MusicState(), BASS_ACTIVE_PLAYING);
}

TEST_F(AudioTest, MusicTrackTakesTheProfileMusicVolume)
{
    PutWav("a.wav", 2.0);
    // The callback is read when the track starts, and its value is also stored in mMusicVolume.
    system->profileMusicVolume = [] { return 0.25f; };
    PlayMusicTrack(L"a.wav");
    float volume = 0.0f;
    ASSERT_TRUE(BASS_ChannelGetAttribute(system->mMusicChannel, BASS_ATTRIB_VOL, &volume));
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_FLOAT_EQ(system->mMusicVolume, 0.25f);
}

TEST_F(AudioTest, SoundsOfOnePathShareOneCachedSample)
{
    PutWav("td/data/sound/click.wav", 0.2);
    // Asked for without an extension, the .wav file is still found, and the cache is keyed on the
    // bare path.
    std::unique_ptr<Sound> first(system->createSound("td/data/sound/click"));
    std::unique_ptr<Sound> second(system->createSound("td/data/sound/click"));
    ASSERT_TRUE(first && second);
    // Each Sound gets its own channel while both hold the one cached sample.
    EXPECT_NE(first->mChannel, second->mChannel);
    EXPECT_EQ(first->mSample.Get(), second->mSample.Get());
    EXPECT_EQ(first->mSample.UseCount(), 2);
    // The raw handle is kept so it can be checked after both owners are gone.
    const HSAMPLE sample = first->mSample->sample;
    auto& cache = resource::ResourceManager::GetMap<resource::ResourceSound>();
    EXPECT_EQ(cache.count(L"td/data/sound/click"), 1u);
    first.reset();
    second.reset();
    // The cache entry goes with the last Sound that held it.
    EXPECT_EQ(cache.count(L"td/data/sound/click"), 0u);
    EXPECT_EQ(BASS_SampleGetChannel(sample, TRUE), 0u); // freed with its last handle
}

TEST_F(AudioTest, SampleThatDoesNotLoadIsReportedAndPlaysNothing)
{
    Put("td/data/sound/broken.wav", "RIFF but not really a wave file");
    LogCapture log;
    EXPECT_EQ(system->createSound("td/data/sound/broken.wav"), nullptr);
    EXPECT_EQ(log.Lines(), 1);
    EXPECT_EQ(log.Count(L"could not be decoded"), 1);
    // A sample that fails to load leaves no cache entry.
    EXPECT_EQ(resource::ResourceManager::GetMap<resource::ResourceSound>().count(L"td/data/sound/broken.wav"),
              0u);
    // An Ogg file is refused at load as well, although its audio is decoded later.
    log.Clear();
    Put("td/data/sound/broken.ogg", "OggS and then nothing a decoder can read");
    // Asked for without an extension, the .ogg file is the one found.
    EXPECT_EQ(system->createSound("td/data/sound/broken"), nullptr);
    EXPECT_EQ(log.Lines(), 1);
    EXPECT_EQ(log.Count(L"could not be decoded"), 1);
    log.Clear();
    // No file by that name exists with any extension, so a not-found line is logged instead of a
    // decode error.
    EXPECT_EQ(system->createSound("td/data/sound/nothing"), nullptr);
    EXPECT_EQ(log.Lines(), 1);
    EXPECT_EQ(log.Count(L"Sound 'td/data/sound/nothing' not found."), 1);
}

} // namespace
