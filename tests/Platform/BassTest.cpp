// The audio library stand-in under SDL's dummy driver, which mixes in real time.
#include "Platform/Bass/Bass.h"
#include "Platform/Bass/MixerLibrary.h"
#include "tests/Support/SdlLogCapture.h"
#include "tests/Support/TestWav.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Whether the mixer's library was mapped when this program's statics were made: only
// a library it links is.
const bool gMixerMappedAtExec = dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD) != nullptr;

// Holds a whole file in memory for the user file procedures: `position` is the read cursor,
// `closed` counts close calls instead of freeing anything, and `readers` records the thread of
// every read so a test can check which thread pulled the data.
struct MemoryFile {
    explicit MemoryFile(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int closed = 0;
    std::vector<std::thread::id> readers;
};

// Only counts the call, so a test can check the stream closed its file exactly once; the test of
// the end sync expects one close right after the stream is made.
void fileClose(void* user)
{
    ++static_cast<MemoryFile*>(user)->closed;
}

// The length reported is always the full byte count, whatever has been read so far.
QWORD fileLength(void* user)
{
    return static_cast<MemoryFile*>(user)->bytes.size();
}

// Copies at most what is left after `position` and moves the cursor on; e.g. 10 bytes with the
// cursor at 8 and a request for 4 copies 2 and leaves it at 10, and every later read returns 0.
// The calling thread is logged before the copy, so reads at the end are recorded too.
DWORD fileRead(void* buffer, DWORD length, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    file->readers.push_back(std::this_thread::get_id());
    const size_t count = std::min<size_t>(length, file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<DWORD>(count);
}

// Seeking to exactly the size is allowed and leaves the next read empty; anything past it is
// refused and the cursor stays where it was.
BOOL fileSeek(QWORD offset, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    if (offset > file->bytes.size())
        return FALSE;
    file->position = static_cast<size_t>(offset);
    return TRUE;
}

// Initialised by position, so the order has to match the fields of BASS_FILEPROCS: close, length,
// read, seek.
const BASS_FILEPROCS kProcs = {fileClose, fileLength, fileRead, fileSeek};

// The two vectors grow together: entry i of each comes from the same callback.
struct SyncLog {
    std::vector<DWORD> channels;
    std::vector<std::thread::id> threads;
};

// Ignores the sync handle and its data; `user` must point to a SyncLog that lives as long as the
// sync can still fire.
void recordSync(HSYNC, DWORD channel, DWORD, void* user)
{
    auto* log = static_cast<SyncLog*>(user);
    log->channels.push_back(channel);
    log->threads.push_back(std::this_thread::get_id());
}

// Serves the library's notifications until `done` holds or `ms` pass; false on time-out.
bool ServeUntil(const std::function<bool()>& done, Uint32 ms)
{
    // `done` is checked before the clock, so a condition already true succeeds even with a zero
    // time-out. The unsigned subtraction still gives the right elapsed time if SDL's tick count
    // wraps.
    const Uint32 start = SDL_GetTicks();
    while (!done()) {
        if (SDL_GetTicks() - start > ms)
            return false;
        BASS_ServeSyncs();
        SDL_Delay(5);
    }
    return true;
}

// An Ogg Vorbis effect of the generated content.
std::vector<uint8_t> ContentOgg(const std::string& name)
{
    // A missing file leaves the stream failed and yields an empty vector; callers assert a minimum
    // size to catch that.
    std::ifstream in(std::string(GE_BINARY_DIR) + "/content/td/data/sound/" + name + ".ogg",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file decoded at once by the mixer, in the output's format.
std::vector<uint8_t> DecodedAtOnce(const std::vector<uint8_t>& file)
{
    const MixerLibrary* mixer = MixerLibrary::Get();
    // The final 1 hands the memory reader to the mixer to close with the chunk, so it is not freed
    // here.
    Mix_Chunk* chunk = mixer->LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    if (!chunk)
        return {};
    std::vector<uint8_t> out(chunk->abuf, chunk->abuf + chunk->alen);
    mixer->FreeChunk(chunk);
    return out;
}

// Asks for the size with a null buffer first, then fetches that many bytes; a handle with no data,
// such as a freed one, gives an empty vector without a second call.
std::vector<uint8_t> SampleData(HSAMPLE sample)
{
    std::vector<uint8_t> out(BASS_SampleGetData(sample, nullptr, 0));
    if (!out.empty()) {
        EXPECT_EQ(BASS_SampleGetData(sample, out.data(), static_cast<DWORD>(out.size())), out.size());
    }
    return out;
}

// Each test runs between an Init on the default device at 44100 Hz and a Free, so no handle or
// channel carries over into the next test.
class BassTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)); }
    void TearDown() override { BASS_Free(); }

    // The MemoryFile is passed by address as the procedures' user pointer, so it must outlive
    // every call the library makes on them.
    HSTREAM MakeStream(MemoryFile& file)
    {
        return BASS_StreamCreateFileUser(STREAMFILE_BUFFER, 0, &kProcs, &file);
    }
};

// Handle 0 and an arbitrary number are both unknown; each call must return its failure value
// rather than touch anything.
TEST_F(BassTest, InitTwiceIsRefusedAndEveryCallOnAnUnknownHandleFailsHarmlessly)
{
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_FALSE(BASS_ChannelPlay(12345, TRUE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelStop(0));
    EXPECT_EQ(BASS_ChannelIsActive(0), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_ChannelSetAttribute(0, BASS_ATTRIB_VOL, 0.5f));
    EXPECT_FALSE(BASS_ChannelSlideAttribute(0, BASS_ATTRIB_VOL, 0.0f, 1000));
    EXPECT_EQ(BASS_ChannelSetSync(0, BASS_SYNC_END, 0, recordSync, nullptr), 0u);
    EXPECT_FALSE(BASS_SampleFree(0));
    EXPECT_EQ(BASS_SampleGetChannel(0, TRUE), 0u);
    EXPECT_FALSE(BASS_StreamFree(0));
}

TEST_F(BassTest, UndecodableSampleGivesNoHandleAndSaysWhy)
{
    const char junk[] = "not a sound file at all";
    // Arguments are memory flag, pointer, offset, length, maximum playbacks and flags; text is not
    // any format the library decodes.
    EXPECT_EQ(BASS_SampleLoad(TRUE, junk, 0, sizeof junk, 65535, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    const std::vector<uint8_t> wav = MakeTestWav(0.1);
    // An offset one byte past the buffer's end, with the full length on top, must be refused
    // rather than read beyond the data.
    EXPECT_EQ(BASS_SampleLoad(TRUE, wav.data(), wav.size() + 1, static_cast<DWORD>(wav.size()), 65535, 0),
              0u);
    EXPECT_EQ(BASS_SampleLoad(TRUE, wav.data(), 0, 40, 65535, 0), 0u); // cut inside the header
}

TEST_F(BassTest, OggSamplesDecodedBehindTheLoadHoldWhatADecodeAtOnceGives)
{
    // Loaded together, so that some are still queued when they are played, read or freed.
    const std::vector<std::string> names = {"click", "build", "win", "lose", "impact", "spell", "teleport"};
    std::vector<std::vector<uint8_t>> files;
    std::vector<HSAMPLE> samples;
    for (const std::string& name : names) {
        files.push_back(ContentOgg(name));
        ASSERT_GT(files.back().size(), 100u) << name;
        samples.push_back(
            BASS_SampleLoad(TRUE, files.back().data(), 0, static_cast<DWORD>(files.back().size()), 65535, 0));
        ASSERT_NE(samples.back(), 0u) << name;
    }
    // Freed before anything needed it, whether its decode waited or ran.
    EXPECT_TRUE(BASS_SampleFree(samples[1]));
    EXPECT_EQ(BASS_SampleGetData(samples[1], nullptr, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // Played first: the play waits for its audio and then plays.
    const HCHANNEL channel = BASS_SampleGetChannel(samples.back(), TRUE);
    ASSERT_TRUE(BASS_ChannelPlay(channel, TRUE));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    // Index 1 is skipped because it was freed above; every other sample must match, byte for byte,
    // the mixer decoding the same file in one go.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i == 1)
            continue;
        const std::vector<uint8_t> expected = DecodedAtOnce(files[i]);
        ASSERT_FALSE(expected.empty()) << names[i];
        EXPECT_TRUE(SampleData(samples[i]) == expected) << names[i];
    }
}

TEST_F(BassTest, OggWhoseHeadersAreDamagedIsRefusedAtLoad)
{
    const std::vector<uint8_t> ogg = ContentOgg("click");
    ASSERT_GT(ogg.size(), 200u);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each damage keeps the file's start but breaks what the case's description names, by
    // truncating or overwriting a byte.
    const Case cases[] = {
        {"cut in the first page", [](std::vector<uint8_t>& b) { b.resize(40); }},
        {"identification header's codec name", [](std::vector<uint8_t>& b) { b[30] = 'X'; }},
        {"no page after the first", [](std::vector<uint8_t>& b) { b.resize(58); }},
        {"only the capture pattern", [](std::vector<uint8_t>& b) { b.resize(4); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ogg;
        c.damage(bytes);
        // Damaged headers must be caught at load time with a format error, not later when the
        // sample is played.
        EXPECT_EQ(BASS_SampleLoad(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 65535, 0), 0u)
            << c.what;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM) << c.what;
    }
}

TEST_F(BassTest, SamplePlayedTwiceRestartsFromTheBeginning)
{
    const std::vector<uint8_t> wav = MakeTestWav(1.0);
    const HSAMPLE sample = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0);
    ASSERT_NE(sample, 0u);
    const HCHANNEL channel = BASS_SampleGetChannel(sample, TRUE);
    ASSERT_NE(channel, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(channel, TRUE));
    const Uint32 first = SDL_GetTicks();
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    // After 600 ms of the one-second sample the second play must restart it, so it should now end
    // near 1.6 s after the first start.
    SDL_Delay(600);
    ASSERT_TRUE(BASS_ChannelPlay(channel, TRUE));
    // Without the restart the one-second sample would be over 1.4 s after its first start.
    while (SDL_GetTicks() - first < 1400)
        SDL_Delay(10);
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    // Syncs are served while waiting so the channel can reach its end; five seconds is a generous
    // bound.
    EXPECT_TRUE(ServeUntil([&] { return BASS_ChannelIsActive(channel) == BASS_ACTIVE_STOPPED; }, 5000));
    EXPECT_TRUE(BASS_SampleFree(sample));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    // Freeing a sample also removes its channels, so the old channel handle is no longer playable.
    EXPECT_FALSE(BASS_ChannelPlay(channel, TRUE)); // the channel went with its sample
}

TEST_F(BassTest, EndOfStreamReachesTheMainThreadOnlyThroughServeSyncs)
{
    MemoryFile file{MakeTestWav(0.2)};
    const HSTREAM stream = MakeStream(file);
    ASSERT_NE(stream, 0u);
    // With STREAMFILE_BUFFER the file is read and closed while the stream is created, before any
    // play.
    EXPECT_EQ(file.closed, 1);
    SyncLog log;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, recordSync, &log), 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, TRUE));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(ServeUntil([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STOPPED; }, 5000));
    // Gives the mixing thread time to run the callback itself if it wrongly would, before the log
    // is checked.
    SDL_Delay(20);
    EXPECT_TRUE(log.channels.empty()) << "a callback ran before the main thread served it";
    // The count returned is the number of callbacks delivered; the second call returns 0, so each
    // end is reported only once.
    EXPECT_EQ(BASS_ServeSyncs(), 1);
    ASSERT_EQ(log.channels.size(), 1u);
    EXPECT_EQ(log.channels[0], stream);
    EXPECT_EQ(log.threads[0], std::this_thread::get_id());
    EXPECT_EQ(BASS_ServeSyncs(), 0);
    // Every read of the user file must have come from this thread, not the mixing thread.
    for (std::thread::id reader : file.readers)
        EXPECT_EQ(reader, std::this_thread::get_id());
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(BassTest, StoppingOrFreeingAStreamReportsNoEnd)
{
    MemoryFile file{MakeTestWav(2.0)};
    const HSTREAM stream = MakeStream(file);
    ASSERT_NE(stream, 0u);
    SyncLog log;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, recordSync, &log);
    BASS_ChannelPlay(stream, TRUE);
    SDL_Delay(50);
    EXPECT_TRUE(BASS_ChannelStop(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    // Played again and freed at once: neither the stop nor the free may queue an end notification.
    BASS_ChannelPlay(stream, TRUE);
    EXPECT_TRUE(BASS_StreamFree(stream));
    SDL_Delay(50);
    EXPECT_EQ(BASS_ServeSyncs(), 0);
    EXPECT_TRUE(log.channels.empty());
}

TEST_F(BassTest, SlideToSilenceEndsWithTheSlideSyncOnceAndNotTheEndSync)
{
    MemoryFile file{MakeTestWav(3.0)};
    const HSTREAM stream = MakeStream(file);
    ASSERT_NE(stream, 0u);
    SyncLog ends, slides;
    BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, recordSync, &ends);
    // The slide sync is mix-time and one-time; the end sync must not fire when a slide to silence
    // stops the stream.
    BASS_ChannelSetSync(stream, BASS_SYNC_SLIDE | BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME, 0, recordSync,
                        &slides);
    BASS_ChannelPlay(stream, TRUE);
    const Uint32 start = SDL_GetTicks();
    ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.0f, 300));
    // A second slide while the first runs does not add a second end.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, 0.0f, 300));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    ASSERT_TRUE(ServeUntil([&] { return !slides.channels.empty(); }, 5000));
    // A 300 ms slide cannot finish much earlier; 250 ms leaves room for tick granularity.
    EXPECT_GE(SDL_GetTicks() - start, 250u);
    // Waits and serves again so a late duplicate from the second slide would show up in the count.
    SDL_Delay(100);
    BASS_ServeSyncs();
    EXPECT_EQ(slides.channels.size(), 1u);
    EXPECT_TRUE(ends.channels.empty());
    // A slide of the volume to zero stops the stream when it completes.
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    BASS_StreamFree(stream);
}

TEST_F(BassTest, SlideOfASampleChannelIsSteppedOnTheMainThread)
{
    const std::vector<uint8_t> wav = MakeTestWav(0.1);
    const HSAMPLE sample = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0);
    const HCHANNEL channel = BASS_SampleGetChannel(sample, TRUE);
    SyncLog slides;
    BASS_ChannelSetSync(channel, BASS_SYNC_SLIDE, 0, recordSync, &slides);
    // This sync lacks BASS_SYNC_MIXTIME, and the volume only reaches 0.5 once ServeUntil has
    // stepped it on this thread.
    ASSERT_TRUE(BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, 0.5f, 100));
    float volume = 0.0f;
    ASSERT_TRUE(ServeUntil([&] { return !slides.channels.empty(); }, 5000));
    ASSERT_TRUE(BASS_ChannelGetAttribute(channel, BASS_ATTRIB_VOL, &volume));
    EXPECT_FLOAT_EQ(volume, 0.5f);
    // Not one-time: the sync stays for the next slide.
    BASS_ChannelSlideAttribute(channel, BASS_ATTRIB_VOL, 1.0f, 0);
    BASS_ServeSyncs();
    EXPECT_EQ(slides.channels.size(), 2u);
}

TEST_F(BassTest, PauseHoldsEveryChannelAndStartResumes)
{
    const std::vector<uint8_t> wav = MakeTestWav(0.5);
    const HSAMPLE sample = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0);
    const HCHANNEL channel = BASS_SampleGetChannel(sample, TRUE);
    MemoryFile file{MakeTestWav(0.5)};
    const HSTREAM stream = MakeStream(file);
    BASS_ChannelPlay(channel, TRUE);
    BASS_ChannelPlay(stream, TRUE);
    ASSERT_TRUE(BASS_Pause());
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    // Both sounds last 0.5 s, so if pause did not hold them they would have ended during these 700
    // ms.
    SDL_Delay(700); // longer than the sounds: paused, they are still there
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    ASSERT_TRUE(BASS_Start());
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
}

// No fixture here: nothing is initialised, so every call must fail with the init error or a
// neutral value.
TEST(BassWithoutDevice, CallsFailHarmlesslyBeforeInit)
{
    const std::vector<uint8_t> wav = MakeTestWav(0.1);
    EXPECT_EQ(BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Pause());
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_GetDevice(), static_cast<DWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_ServeSyncs(), 0);
}

TEST(BassWithoutDevice, FallsBackToTheSilentDriverWhenTheDeviceCannotOpen)
{
    // The previous value is kept so the variable can be put back once the test ends.
    const char* kept = SDL_getenv("SDL_AUDIODRIVER");
    const std::string previous = kept ? kept : "";
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "dummy");
    // The fallback must not leave its own driver choice in the environment the process sees.
    EXPECT_STREQ(SDL_getenv("SDL_AUDIODRIVER"), "no-such-driver");
    EXPECT_EQ(BASS_GetDevice(), 0u) << "the silent driver is the \"no sound\" device";
    EXPECT_TRUE(BASS_Free());
    SDL_setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
}

// The mixer's library is looked up at run time, so that the libraries it brings are
// not mapped at exec; when it or a function of it is missing the library runs without
// an output and says what is missing, once.
class BassMixerLibrary : public ::testing::Test {
protected:
    // Resetting the load path to the default after each test lets later tests find the real mixer
    // library.
    void TearDown() override { MixerLibraryTest_LoadFrom(nullptr); }
};

TEST_F(BassMixerLibrary, IsNotMappedAtExecAndLoadsWhenInitNeedsIt)
{
    EXPECT_FALSE(gMixerMappedAtExec) << "a library of this program links the mixer's";
    SdlLogCapture log;
    // Null selects the default library name; the first Init then has to load it, and a normal load
    // logs nothing.
    MixerLibraryTest_LoadFrom(nullptr);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_NE(dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    EXPECT_TRUE(BASS_Free());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(BassMixerLibrary, LoadStartedAheadIsWaitedForByEveryThreadThatNeedsIt)
{
    MixerLibraryTest_LoadFrom(nullptr);
    BASS_LoadAhead();
    // Four threads ask for the table at once after the load was started ahead; all must get the
    // same table as this thread, showing one load was shared.
    BASS_LoadAhead(); // a second start is no second load
    std::vector<const MixerLibrary*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = MixerLibrary::Get(); });
    for (auto& thread : threads)
        thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const MixerLibrary* table : seen)
        EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(MixerLibrary::Get(), seen[0]);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    const std::vector<uint8_t> wav = MakeTestWav(0.1);
    EXPECT_NE(BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0), 0u);
    EXPECT_TRUE(BASS_Free());
}

TEST_F(BassMixerLibrary, MissingLibraryOrFunctionLeavesTheLibraryWithoutOutputAndIsLoggedOnce)
{
    const struct {
        const char* file;
        bool ahead;
        const char* logged; // in the one line logged
    } cases[] = {
        {"libno-such-mixer.so.0", false, "libno-such-mixer.so.0 cannot be loaded"},
        {"libno-such-mixer.so.0", true, "libno-such-mixer.so.0 cannot be loaded"},
        // SDL's own library: found, but none of the mixer's functions are in it.
        {"libSDL2-2.0.so.0", false, "lacks the function Mix_Init"},
    };
    const std::vector<uint8_t> wav = MakeTestWav(0.1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.ahead ? ", loaded ahead" : ""));
        SdlLogCapture log;
        MixerLibraryTest_LoadFrom(c.file);
        if (c.ahead)
            BASS_LoadAhead();
        // Init is tried twice, and the sample load, start and free fail as well, yet only one log
        // line may appear, so the failed lookup is remembered rather than retried and logged
        // again.
        EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
        EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
        EXPECT_EQ(BASS_GetDevice(), static_cast<DWORD>(-1));
        EXPECT_EQ(BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
        EXPECT_FALSE(BASS_Start());
        EXPECT_FALSE(BASS_Free());
        EXPECT_EQ(BASS_ServeSyncs(), 0);
        const std::vector<std::string> logged = log.Lines();
        ASSERT_EQ(logged.size(), 1u) << "one line however often the table is asked for";
        EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
    }
    // Found again: the library works as before.
    MixerLibraryTest_LoadFrom(nullptr);
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_NE(BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 65535, 0), 0u);
    EXPECT_TRUE(BASS_Free());
}

} // namespace
