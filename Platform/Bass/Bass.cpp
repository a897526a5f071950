/*
 * Provides BASS-style audio calls on top of SDL_mixer, reached through a MixerLibrary table: a
 * sample becomes a mixer chunk played on mixer channels, and a stream becomes the mixer's single
 * music track. Samples, channels and streams live in maps inside one process-wide State, keyed by
 * handles from a single counter, while the mixer's finish hook only records music ends in two
 * atomics. The mixer does not time slides and sync callbacks, so the caller must call
 * BASS_ServeSyncs regularly to step slides, collect music ends and fire SLIDE and END syncs. Ogg
 * Vorbis samples decode on a SampleDecoder behind the caller and are waited for on first use. Most
 * calls record their outcome for BASS_ErrorGetCode.
 */
#include "Platform/Bass/Bass.h"
#include "Platform/Bass/MixerLibrary.h"
#include "Platform/Bass/SampleDecoder.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A registered callback. Its type holds the sync kind in the low 16 bits, with flags such as
// BASS_SYNC_ONETIME above them.
struct Sync {
    DWORD type;
    SYNCPROC* proc;
    void* user;
};

// A volume slide stepped on the main thread.
struct Slide {
    float from = 0.0f;
    float to = 0.0f;
    // Both start and duration are in SDL_GetTicks milliseconds; a duration of zero makes the slide
    // end at the next serve.
    Uint32 start = 0;
    Uint32 duration = 0;
};

struct Channel;

struct Sample {
    Mix_Chunk* chunk = nullptr;
    std::shared_ptr<SampleDecode> decode; // set while the samples may still be decoding
    // Handles of the channels made from this sample, freed along with it.
    std::vector<DWORD> channels;
};

struct Channel {
    HSAMPLE sample = 0;
    // An index into the mixer's channels, returned to freeMixerChannels when the channel is freed.
    int mixerChannel = -1;
    // The volume exactly as last set, which may lie outside 0..1; the mixer only ever gets the
    // clamped value.
    float volume = 1.0f;
    std::map<HSYNC, Sync> syncs;
    std::unique_ptr<Slide> slide;
};

struct Stream {
    std::vector<Uint8> bytes; // the whole file; the music decodes from it
    Mix_Music* music = nullptr;
    float volume = 1.0f;
    // Set while the mixer's own fade-out runs. Its end is then reported as a slide end, not as an
    // END sync.
    bool fadingOut = false;
    std::map<HSYNC, Sync> syncs;
    std::unique_ptr<Slide> slide;
};

struct State {
    const MixerLibrary* mixer = nullptr; // set by BASS_Init
    bool open = false;
    bool silent = false; // no device opened: the output is SDL's "dummy" driver
    bool paused = false;
    // One counter serves samples, channels and streams, so a handle names at most one of them
    // until the counter wraps.
    DWORD nextHandle = 1;
    HSYNC nextSync = 1;
    std::map<DWORD, Sample> samples;
    std::map<DWORD, Channel> channels;
    std::map<DWORD, Stream> streams;
    // Mixer channel indices released by freeChannel, reused before the mixer is asked for more
    // channels.
    std::vector<int> freeMixerChannels;
    int mixerChannelCount = 0;
    HSTREAM playingStream = 0; // the stream the mixer's music is, main thread's view
    std::map<DWORD, DWORD> config;
    SampleDecoder decoder;
};

// Never destroyed: the game's singletons free their samples and streams at exit, after
// function statics constructed later than their exit hook are already gone.
State& state()
{
    static State* instance = new State;
    return *instance;
}

// The mixer's functions; only called while the output is open.
const MixerLibrary& mix()
{
    return *state().mixer;
}

// The mixer's music as the audio thread sees it: the stream that is playing, and the
// stream whose end the audio thread saw last (0: none since the last serve).
std::atomic<DWORD> gMusicPlaying{0};
std::atomic<DWORD> gMusicEnded{0};
// The last outcome, as BASS_ErrorGetCode reports it. It is one global, not kept per thread.
int gError = BASS_OK;

BOOL fail(int code)
{
    gError = code;
    return FALSE;
}

DWORD failHandle(int code)
{
    gError = code;
    return 0;
}

BOOL ok()
{
    gError = BASS_OK;
    return TRUE;
}

// Runs on the audio thread (or inside Mix_HaltMusic): only marks the end.
void onMusicFinished()
{
    // The exchange reports each end once. A finish with nothing marked as playing stores nothing,
    // which is how a halt through haltMusicQuietly stays unreported.
    const DWORD ended = gMusicPlaying.exchange(0);
    if (ended)
        gMusicEnded.store(ended);
}

// Stops the mixer's music without reporting an end: the caller stopped it.
void haltMusicQuietly()
{
    // This is cleared before HaltMusic, so the finish hook that may run inside it sees no playing
    // stream.
    gMusicPlaying.store(0);
    mix().HaltMusic();
    state().playingStream = 0;
}

int toMixerVolume(float volume)
{
    // NaN and infinities become 0, and the rest is clamped to 0..1. For example, 0.5 gives
    // lround(0.5 * 128) = 64 with SDL_mixer's MIX_MAX_VOLUME of 128.
    const float clamped = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    return static_cast<int>(std::lround(clamped * MIX_MAX_VOLUME));
}

bool openOutput(int freq)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // Stereo output in the mixer's default format with 1024-sample chunks. A failure also quits
    // the audio subsystem, so the dummy retry starts from scratch.
    if (mix().OpenAudio(freq, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Opens the output, falling back to SDL's silent "dummy" driver when no device opens
// (`silent` tells which).
bool openOutputOrDummy(int freq, bool& silent)
{
    silent = false;
    if (openOutput(freq))
        return true;
    silent = true;
    // The value is copied before it is overwritten, because the pointer from SDL_getenv need not
    // stay valid after SDL_setenv.
    const char* previous = SDL_getenv("SDL_AUDIODRIVER");
    const std::string kept = previous ? previous : "";
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool opened = openOutput(freq);
    // Restores the caller's driver choice, so the fallback leaves the environment as it found it.
    if (previous)
        SDL_setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    return opened;
}

Channel* findChannel(DWORD handle)
{
    auto found = state().channels.find(handle);
    return found == state().channels.end() ? nullptr : &found->second;
}

Stream* findStream(DWORD handle)
{
    auto found = state().streams.find(handle);
    return found == state().streams.end() ? nullptr : &found->second;
}

void freeChannel(DWORD handle)
{
    Channel* channel = findChannel(handle);
    if (!channel)
        return;
    // The mixer channel is halted before its index returns to the pool, so a later reuse does not
    // inherit a running sound.
    mix().HaltChannel(channel->mixerChannel);
    state().freeMixerChannels.push_back(channel->mixerChannel);
    state().channels.erase(handle);
}

void freeStream(HSTREAM handle)
{
    Stream* stream = findStream(handle);
    if (!stream)
        return;
    // Freeing the playing stream halts the music first, and a pending end report for it is dropped
    // so that it is never served.
    if (state().playingStream == handle)
        haltMusicQuietly();
    if (gMusicEnded.load() == handle)
        gMusicEnded.store(0);
    mix().FreeMusic(stream->music);
    state().streams.erase(handle);
}

// The sample's decoded chunk, waiting for its decode if need be; null when its
// samples did not decode, which is logged once: the sample then plays silent.
Mix_Chunk* chunkOf(HSAMPLE handle, Sample& sample)
{
    if (sample.decode) {
        // This blocks until the decode finishes. The decode is released either way, so the wait
        // and the log happen at most once per sample.
        sample.chunk = state().decoder.Wait(sample.decode);
        sample.decode.reset();
        if (!sample.chunk)
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION,
                         "Sound sample %u: its Ogg Vorbis headers read well at load, but its audio does not "
                         "decode; it plays silent.",
                         static_cast<unsigned>(handle));
    }
    return sample.chunk;
}

void freeSample(HSAMPLE handle)
{
    auto found = state().samples.find(handle);
    if (found == state().samples.end())
        return;
    // Channels go first so none is playing the chunk when it is freed. A decode still pending is
    // cancelled, and whatever chunk it had produced is freed with the rest.
    for (DWORD channel : found->second.channels)
        freeChannel(channel);
    if (found->second.decode)
        found->second.chunk = state().decoder.Cancel(found->second.decode);
    mix().FreeChunk(found->second.chunk);
    state().samples.erase(found);
}

// An Ogg Vorbis file whose container and codec headers read well: the mixer's music
// reader opens exactly those and none of the audio.
bool oggHeadersReadWell(const Uint8* bytes, size_t size)
{
    // The bytes are read in place; the music is loaded only to prove the headers and is freed at
    // once.
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
    if (!source)
        return false;
    Mix_Music* music = mix().LoadMUSType_RW(source, MUS_OGG, 1);
    if (!music)
        return false;
    mix().FreeMusic(music);
    return true;
}

// Calls every sync of `type` in `syncs` (one-time ones are removed first).
int fire(std::map<HSYNC, Sync>& syncs, DWORD type, DWORD handle)
{
    // Due syncs are copied out so the map may change while callbacks run.
    std::vector<std::pair<HSYNC, Sync>> due;
    for (auto it = syncs.begin(); it != syncs.end();) {
        // The low 16 bits carry the kind; the higher bits are flags.
        if ((it->second.type & 0xFFFF) == type) {
            due.emplace_back(*it);
            if (it->second.type & BASS_SYNC_ONETIME) {
                it = syncs.erase(it);
                continue;
            }
        }
        ++it;
    }
    // A callback may free the channel: nothing of it is touched after this point.
    for (auto& [sync, entry] : due)
        entry.proc(sync, handle, 0, entry.user);
    // The number of callbacks made, which BASS_ServeSyncs adds up.
    return static_cast<int>(due.size());
}

void setStreamVolume(HSTREAM handle, Stream& stream, float volume)
{
    stream.volume = volume;
    // A stream's volume reaches the mixer only while that stream is the music; otherwise it is
    // kept for its next play.
    if (state().playingStream == handle)
        mix().VolumeMusic(toMixerVolume(volume));
}

void setChannelVolume(Channel& channel, float volume)
{
    channel.volume = volume;
    mix().Volume(channel.mixerChannel, toMixerVolume(volume));
}

} // namespace

BOOL BASS_Init(int, DWORD freq, DWORD, void*, const void*)
{
    State& s = state();
    // A second Init without a Free in between fails instead of reopening the device.
    if (s.open)
        return fail(BASS_ERROR_ALREADY);
    s.mixer = MixerLibrary::Get();
    if (!s.mixer)
        return fail(BASS_ERROR_DRIVER);
    // A freq of 0 means 44100 Hz.
    if (!openOutputOrDummy(freq ? static_cast<int>(freq) : 44100, s.silent))
        return fail(BASS_ERROR_INIT);
    mix().Init(MIX_INIT_OGG);
    mix().HookMusicFinished(onMusicFinished);
    s.open = true;
    s.paused = false;
    return ok();
}

DWORD BASS_GetDevice()
{
    const State& s = state();
    if (!s.open) {
        fail(BASS_ERROR_INIT);
        return static_cast<DWORD>(-1);
    }
    ok();
    // Device 0 tells the caller that no device opened and the output is silent; 1 is a real
    // device.
    return s.silent ? 0 : 1;
}

BOOL BASS_Free()
{
    State& s = state();
    if (!s.open)
        return fail(BASS_ERROR_INIT);
    // Music is halted and the hook removed first, so freeing the streams cannot leave a late end
    // report.
    haltMusicQuietly();
    mix().HookMusicFinished(nullptr);
    // Handles are copied out first, because freeing erases from the very maps being walked.
    std::vector<DWORD> streams;
    for (auto& [handle, stream] : s.streams)
        streams.push_back(handle);
    for (DWORD handle : streams)
        freeStream(handle);
    std::vector<DWORD> samples;
    for (auto& [handle, sample] : s.samples)
        samples.push_back(handle);
    for (DWORD handle : samples)
        freeSample(handle);
    // The decoder is stopped only after every sample, and with it every pending decode, has been
    // freed.
    s.decoder.Stop();
    mix().CloseAudio();
    mix().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.freeMixerChannels.clear();
    s.mixerChannelCount = 0;
    s.open = false;
    // Clears any end seen before the hook was removed, so a later Init starts with no stale
    // report.
    gMusicEnded.store(0);
    return ok();
}

BOOL BASS_SetConfig(DWORD option, DWORD value)
{
    // Values are only stored, without checks, and can be set even before Init.
    state().config[option] = value;
    return ok();
}

BOOL BASS_Start()
{
    if (!state().open)
        return fail(BASS_ERROR_INIT);
    // A channel of -1 addresses every mixer channel. The paused flag is remembered so that
    // channels and music started later follow it.
    mix().Resume(-1);
    mix().ResumeMusic();
    state().paused = false;
    return ok();
}

BOOL BASS_Pause()
{
    if (!state().open)
        return fail(BASS_ERROR_INIT);
    mix().Pause(-1);
    mix().PauseMusic();
    state().paused = true;
    return ok();
}

int BASS_ErrorGetCode()
{
    return gError;
}

HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD, DWORD)
{
    State& s = state();
    if (!s.open)
        return failHandle(BASS_ERROR_INIT);
    if (!file)
        return failHandle(BASS_ERROR_ILLPARAM);
    SDL_RWops* source = nullptr;
    if (mem) {
        // The offset must lie within the memory. The view is capped at 0x7FFFFFFF bytes because
        // SDL_RWFromConstMem takes an int size.
        if (offset > length)
            return failHandle(BASS_ERROR_ILLPARAM);
        source = SDL_RWFromConstMem(static_cast<const Uint8*>(file) + offset,
                                    static_cast<int>(std::min<QWORD>(length - offset, 0x7FFFFFFF)));
    } else {
        source = SDL_RWFromFile(static_cast<const char*>(file), "rb");
        if (!source)
            return failHandle(BASS_ERROR_FILEOPEN);
        if (offset && SDL_RWseek(source, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) {
            SDL_RWclose(source);
            return failHandle(BASS_ERROR_FILEOPEN);
        }
    }
    // Only the memory path can reach this point with a null source.
    if (!source)
        return failHandle(BASS_ERROR_MEM);
    // Ogg Vorbis takes the most time to decode: its headers are checked here, so that a
    // damaged file is still refused at load, and its audio is decoded behind the caller.
    Uint8 magic[4] = {};
    // Four bytes are peeked and the position is restored, so either loader starts at the caller's
    // offset.
    const Sint64 at = SDL_RWtell(source);
    const bool ogg = SDL_RWread(source, magic, 1, 4) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    if (SDL_RWseek(source, at, RW_SEEK_SET) < 0) {
        SDL_RWclose(source);
        return failHandle(BASS_ERROR_FILEOPEN);
    }
    if (ogg) {
        auto decode = std::make_shared<SampleDecode>();
        // Everything from the offset to the end is read into the decode's buffer; an empty or
        // short read is refused as a bad format.
        const Sint64 size = SDL_RWsize(source) - at;
        decode->bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
        const bool read = !decode->bytes.empty() && SDL_RWread(source, decode->bytes.data(), 1,
                                                               decode->bytes.size()) == decode->bytes.size();
        SDL_RWclose(source);
        if (!read || !oggHeadersReadWell(decode->bytes.data(), decode->bytes.size()))
            return failHandle(BASS_ERROR_FILEFORM);
        // The handle exists at once while decoding goes on behind the caller; any use that needs
        // the chunk waits in chunkOf.
        const DWORD handle = s.nextHandle++;
        s.samples[handle].decode = decode;
        s.decoder.Enqueue(decode);
        gError = BASS_OK;
        return handle;
    }
    // Other formats are decoded right here, on the calling thread.
    Mix_Chunk* chunk = mix().LoadWAV_RW(source, 1);
    if (!chunk)
        return failHandle(BASS_ERROR_FILEFORM);
    const DWORD handle = s.nextHandle++;
    s.samples[handle].chunk = chunk;
    gError = BASS_OK;
    return handle;
}

DWORD BASS_SampleGetData(HSAMPLE sample, void* buffer, DWORD size)
{
    auto found = state().samples.find(sample);
    if (found == state().samples.end())
        return failHandle(BASS_ERROR_HANDLE);
    const Mix_Chunk* chunk = chunkOf(sample, found->second);
    if (!chunk)
        return failHandle(BASS_ERROR_FILEFORM);
    // A null buffer only asks for the size. The copy is clipped to size, but the full length is
    // returned: a 1000-byte chunk with size 400 copies 400 bytes and returns 1000.
    if (buffer)
        std::memcpy(buffer, chunk->abuf, std::min<size_t>(size, chunk->alen));
    gError = BASS_OK;
    return chunk->alen;
}

BOOL BASS_SampleFree(HSAMPLE sample)
{
    if (!state().samples.count(sample))
        return fail(BASS_ERROR_HANDLE);
    freeSample(sample);
    return ok();
}

HCHANNEL BASS_SampleGetChannel(HSAMPLE sample, BOOL)
{
    State& s = state();
    auto found = s.samples.find(sample);
    if (found == s.samples.end())
        return failHandle(BASS_ERROR_HANDLE);
    int mixerChannel = -1;
    // A freed index is reused first; otherwise the mixer's channel count grows by one, so a count
    // of 3 becomes 4 and the new channel gets index 3.
    if (!s.freeMixerChannels.empty()) {
        mixerChannel = s.freeMixerChannels.back();
        s.freeMixerChannels.pop_back();
    } else {
        mixerChannel = s.mixerChannelCount++;
        mix().AllocateChannels(s.mixerChannelCount);
    }
    const DWORD handle = s.nextHandle++;
    Channel& channel = s.channels[handle];
    channel.sample = sample;
    channel.mixerChannel = mixerChannel;
    // Each new channel starts at full volume on the mixer, even when its index was used before.
    setChannelVolume(channel, 1.0f);
    found->second.channels.push_back(handle);
    gError = BASS_OK;
    return handle;
}

HSTREAM BASS_StreamCreateFileUser(DWORD, DWORD, const BASS_FILEPROCS* procs, void* user)
{
    State& s = state();
    if (!s.open)
        return failHandle(BASS_ERROR_INIT);
    if (!procs || !procs->length || !procs->read)
        return failHandle(BASS_ERROR_ILLPARAM);
    // Read whole: the caller's stream may share a file with other readers, and the
    // mixer decodes on its own thread.
    const QWORD length = procs->length(user);
    std::vector<Uint8> bytes;
    // The stream is taken whole only when its length is known and fits SDL's int size, and only if
    // it rewinds or has no seek.
    bool readWhole = length > 0 && length <= 0x7FFFFFFF && (!procs->seek || procs->seek(0, user));
    if (readWhole) {
        bytes.resize(static_cast<size_t>(length));
        size_t got = 0;
        while (got < bytes.size()) {
            const DWORD step = procs->read(bytes.data() + got, static_cast<DWORD>(bytes.size() - got), user);
            // A read of 0 or 0xFFFFFFFF ends the loop as end of file or error, and so does a count
            // larger than requested; a short total then refuses the stream.
            if (step == 0 || step == 0xFFFFFFFF || step > bytes.size() - got)
                break;
            got += step;
        }
        readWhole = got == bytes.size();
    }
    // The caller's file is closed whether the read worked or not, since from here on only the
    // copied bytes are used.
    if (procs->close)
        procs->close(user);
    if (!readWhole)
        return failHandle(BASS_ERROR_FILEOPEN);
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return failHandle(BASS_ERROR_MEM);
    // The music reads from the local vector's buffer, which the stream then keeps alive for as
    // long as the music exists.
    Mix_Music* music = mix().LoadMUS_RW(source, 1);
    if (!music)
        return failHandle(BASS_ERROR_FILEFORM);
    const DWORD handle = s.nextHandle++;
    Stream& stream = s.streams[handle];
    stream.bytes = std::move(bytes); // the vector's buffer does not move
    stream.music = music;
    gError = BASS_OK;
    return handle;
}

BOOL BASS_StreamFree(HSTREAM stream)
{
    if (!findStream(stream))
        return fail(BASS_ERROR_HANDLE);
    freeStream(stream);
    return ok();
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    State& s = state();
    if (Channel* channel = findChannel(handle)) {
        // Waits for the sample's decode, if there is one, before anything else.
        Mix_Chunk* chunk = chunkOf(channel->sample, s.samples[channel->sample]);
        // A channel already playing is resumed in place unless restart asks to start over; only a
        // fresh play needs the chunk.
        if (mix().Playing(channel->mixerChannel) && !restart) {
            mix().Resume(channel->mixerChannel);
            return ok();
        }
        if (!chunk)
            return fail(BASS_ERROR_FILEFORM);
        if (mix().PlayChannel(channel->mixerChannel, chunk, 0) < 0)
            return fail(BASS_ERROR_UNKNOWN);
        // The volume is applied again after the play, and while the output is paused the new play
        // is paused at once.
        mix().Volume(channel->mixerChannel, toMixerVolume(channel->volume));
        if (s.paused)
            mix().Pause(channel->mixerChannel);
        return ok();
    }
    if (Stream* stream = findStream(handle)) {
        // Resuming applies only when this stream is the music and is still running; in any other
        // case it plays from the start.
        if (s.playingStream == handle && !restart && mix().PlayingMusic()) {
            mix().ResumeMusic();
            return ok();
        }
        // Playing over a fading music would wait for the fade inside the mixer.
        haltMusicQuietly();
        stream->fadingOut = false;
        stream->slide.reset();
        mix().VolumeMusic(toMixerVolume(stream->volume));
        // The stream is marked as playing before PlayMusic, so a finish reported from the audio
        // thread is credited to this stream.
        gMusicPlaying.store(handle);
        if (mix().PlayMusic(stream->music, 1) != 0) {
            gMusicPlaying.store(0);
            return fail(BASS_ERROR_UNKNOWN);
        }
        s.playingStream = handle;
        if (s.paused)
            mix().PauseMusic();
        return ok();
    }
    return fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelStop(DWORD handle)
{
    if (Channel* channel = findChannel(handle)) {
        mix().HaltChannel(channel->mixerChannel);
        // A stopped channel's slide ends without firing a SLIDE sync.
        channel->slide.reset();
        return ok();
    }
    if (Stream* stream = findStream(handle)) {
        if (state().playingStream == handle)
            haltMusicQuietly();
        stream->fadingOut = false;
        stream->slide.reset();
        return ok();
    }
    return fail(BASS_ERROR_HANDLE);
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    gError = BASS_OK;
    if (Channel* channel = findChannel(handle)) {
        if (!mix().Playing(channel->mixerChannel))
            return BASS_ACTIVE_STOPPED;
        return mix().Paused(channel->mixerChannel) ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING;
    }
    if (findStream(handle)) {
        // Both views must agree. gMusicPlaying drops to 0 as soon as the track ends, even before
        // BASS_ServeSyncs catches up with playingStream.
        if (state().playingStream != handle || gMusicPlaying.load() != handle)
            return BASS_ACTIVE_STOPPED;
        return mix().PausedMusic() ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING;
    }
    gError = BASS_ERROR_HANDLE;
    return BASS_ACTIVE_STOPPED;
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attribute, float value)
{
    // Volume is the only attribute handled.
    if (attribute != BASS_ATTRIB_VOL)
        return fail(BASS_ERROR_ILLPARAM);
    if (Channel* channel = findChannel(handle)) {
        // Setting the volume directly cancels any running slide, and no SLIDE sync fires for it.
        channel->slide.reset();
        setChannelVolume(*channel, value);
        return ok();
    }
    if (Stream* stream = findStream(handle)) {
        stream->slide.reset();
        setStreamVolume(handle, *stream, value);
        return ok();
    }
    return fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attribute, float* value)
{
    if (attribute != BASS_ATTRIB_VOL || !value)
        return fail(BASS_ERROR_ILLPARAM);
    if (Channel* channel = findChannel(handle)) {
        *value = channel->volume;
        return ok();
    }
    if (Stream* stream = findStream(handle)) {
        *value = stream->volume;
        return ok();
    }
    return fail(BASS_ERROR_HANDLE);
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attribute, float value, DWORD time)
{
    if (attribute != BASS_ATTRIB_VOL)
        return fail(BASS_ERROR_ILLPARAM);
    auto slide = std::make_unique<Slide>();
    // A target that is not finite becomes 0.
    slide->to = std::isfinite(value) ? value : 0.0f;
    slide->start = SDL_GetTicks();
    slide->duration = time;
    if (Channel* channel = findChannel(handle)) {
        slide->from = channel->volume;
        channel->slide = std::move(slide);
        return ok();
    }
    if (Stream* stream = findStream(handle)) {
        slide->from = stream->volume;
        const bool playing = state().playingStream == handle && gMusicPlaying.load() == handle;
        // Sliding the playing music to 0 or below uses the mixer's fade-out, and a fade already
        // running is kept. The stepped slide is then dropped because the fade's end stands in for
        // it. If the mixer refuses the fade, the stepped slide is used instead.
        if (slide->to <= 0.0f && playing && time > 0) {
            // The mixer fades the music out and stops it; its end is the slide's end.
            if (!stream->fadingOut && mix().FadeOutMusic(static_cast<int>(std::min<DWORD>(time, 0x7FFFFFFF))))
                stream->fadingOut = true;
            if (stream->fadingOut) {
                stream->slide.reset();
                return ok();
            }
        }
        stream->slide = std::move(slide);
        return ok();
    }
    return fail(BASS_ERROR_HANDLE);
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD, SYNCPROC* proc, void* user)
{
    // Only END and SLIDE kinds are served; flag bits are stored with the sync.
    const DWORD kind = type & 0xFFFF;
    if (!proc || (kind != BASS_SYNC_END && kind != BASS_SYNC_SLIDE))
        return failHandle(BASS_ERROR_ILLPARAM);
    std::map<HSYNC, Sync>* syncs = nullptr;
    if (Channel* channel = findChannel(handle))
        syncs = &channel->syncs;
    else if (Stream* stream = findStream(handle))
        syncs = &stream->syncs;
    if (!syncs)
        return failHandle(BASS_ERROR_HANDLE);
    // Sync ids come from their own counter and are distinct across all channels and streams.
    const HSYNC sync = state().nextSync++;
    (*syncs)[sync] = Sync{type, proc, user};
    gError = BASS_OK;
    return sync;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    std::map<HSYNC, Sync>* syncs = nullptr;
    if (Channel* channel = findChannel(handle))
        syncs = &channel->syncs;
    else if (Stream* stream = findStream(handle))
        syncs = &stream->syncs;
    // Fails both for an unknown handle and for a sync not registered on that handle.
    if (!syncs || !syncs->erase(sync))
        return fail(BASS_ERROR_HANDLE);
    return ok();
}

void BASS_LoadAhead()
{
    MixerLibrary::LoadAhead();
}

int BASS_ServeSyncs()
{
    State& s = state();
    int called = 0;
    // One tick reading serves every slide in this call, so all slides step to the same moment.
    const Uint32 now = SDL_GetTicks();

    // Stepped slides; the handles are gathered first because a callback may free any.
    std::vector<DWORD> slidEnded;
    for (auto& [handle, channel] : s.channels) {
        if (!channel.slide)
            continue;
        const Slide& slide = *channel.slide;
        // The unsigned subtraction stays correct when the tick counter wraps.
        const Uint32 elapsed = now - slide.start;
        // A slide past its duration lands exactly on its target, which also keeps a zero duration
        // away from the division. Otherwise the volume is interpolated: from 1.0 to 0.0 over 2000
        // ms, 500 ms in gives 0.75.
        if (elapsed >= slide.duration) {
            setChannelVolume(channel, slide.to);
            channel.slide.reset();
            slidEnded.push_back(handle);
        } else {
            setChannelVolume(channel, slide.from + (slide.to - slide.from) * static_cast<float>(elapsed) /
                                                       static_cast<float>(slide.duration));
        }
    }
    for (auto& [handle, stream] : s.streams) {
        if (!stream.slide)
            continue;
        const Slide& slide = *stream.slide;
        const Uint32 elapsed = now - slide.start;
        if (elapsed >= slide.duration) {
            // The target is copied before the reset, because the slide reference points into the
            // object being freed.
            const float to = slide.to;
            stream.slide.reset();
            setStreamVolume(handle, stream, to);
            slidEnded.push_back(handle);
        } else {
            setStreamVolume(handle, stream,
                            slide.from + (slide.to - slide.from) * static_cast<float>(elapsed) /
                                             static_cast<float>(slide.duration));
        }
    }

    // The music's end, as the audio thread saw it: the end of a fade-out or of the track.
    DWORD musicEnd = 0;
    // The exchange takes each report once; a stream freed in the meantime is ignored.
    if (const DWORD ended = gMusicEnded.exchange(0)) {
        if (Stream* stream = findStream(ended)) {
            if (s.playingStream == ended)
                s.playingStream = 0;
            // A finished fade-out is the end of its slide: the volume is set to 0 and a SLIDE sync
            // fires instead of END.
            if (stream->fadingOut) {
                stream->fadingOut = false;
                stream->volume = 0.0f;
                slidEnded.push_back(ended);
            } else {
                musicEnd = ended;
            }
        }
    }

    // Callbacks run last, after all state is updated, and each handle is looked up again because
    // an earlier callback may have freed it.
    for (DWORD handle : slidEnded) {
        if (Channel* channel = findChannel(handle))
            called += fire(channel->syncs, BASS_SYNC_SLIDE, handle);
        else if (Stream* stream = findStream(handle))
            called += fire(stream->syncs, BASS_SYNC_SLIDE, handle);
    }
    if (musicEnd) {
        if (Stream* stream = findStream(musicEnd))
            called += fire(stream->syncs, BASS_SYNC_END, musicEnd);
    }
    return called;
}
