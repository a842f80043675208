#include "playback/MediaPlayer.h"

#include <fluidsynth.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>

#ifdef RUVO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "midi/MidiFile.h"
#include "playback/MciError.h"
#include "playback/SongFile.h"
#include "playback/WavWriter.h"

namespace {

constexpr int kSilentBlock = 256;  // frames per render step of the silent clock
constexpr int kMaxBuffers = 32;    // output and effect buffers a driver may hand us
constexpr int kDrumChannel = 9;    // channel 10, where the synthesizer plays the drum bank
constexpr int kDrumBank = 128;
constexpr double kGain = 0.5;  // FluidSynth's 0.2 is too quiet for a whole GM band

// FluidSynth logs to stderr by itself; we report what matters through exceptions instead.
void MuteFluidSynthLog() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        for (int Level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(Level, nullptr, nullptr);
    });
}

#ifdef RUVO_HAVE_ALSA
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

// The driver probe on a machine without a sound card makes ALSA print its own complaints.
fluid_audio_driver_t* OpenSoundDevice(fluid_settings_t* Settings, fluid_audio_func_t Func,
                                      void* Data) {
#ifdef RUVO_HAVE_ALSA
    snd_lib_error_set_handler(QuietAlsa);
#endif
    fluid_audio_driver_t* Driver = new_fluid_audio_driver2(Settings, Func, Data);
#ifdef RUVO_HAVE_ALSA
    snd_lib_error_set_handler(nullptr);
#endif
    return Driver;
}

// SoundFont loading that can be abandoned: the destructor must not wait a second for a font
// nobody will hear. Our loader reads the file through these callbacks, in slices, and fails
// the read once the player shuts down, so that fluid_synth_sfload returns early.
constexpr fluid_long_long_t kReadSlice = 1 << 20;  // a few milliseconds of reading

// The synthesizer falls back to its built-in loaders when ours fails, and they would load the
// whole font after all. They open the name they are given with fopen, so ours is given the path
// below /dev/null, which no fopen can open; the callbacks strip that again. The path stays in
// the name because FluidSynth shares loaded sample data between synthesizers by that name.
constexpr std::string_view kOwnLoaderPrefix = "/dev/null/";

// Set by the loading thread around fluid_synth_sfload: the callbacks get no user data, and
// the loader calls them on the thread that loads.
thread_local const std::atomic<bool>* tLoadCancel = nullptr;

struct TSoundFontFile {
    std::FILE* File;
    const std::atomic<bool>* Cancel;
};

void* OpenSoundFont(const char* Name) {
    std::string_view Path(Name);
    if (Path.substr(0, kOwnLoaderPrefix.size()) == kOwnLoaderPrefix)
        Path.remove_prefix(kOwnLoaderPrefix.size());
    if (tLoadCancel && *tLoadCancel) return nullptr;
    std::FILE* File = std::fopen(std::string(Path).c_str(), "rb");
    if (!File) return nullptr;
    return new TSoundFontFile{File, tLoadCancel};
}

int ReadSoundFont(void* Buffer, fluid_long_long_t Count, void* Handle) {
    auto* F = static_cast<TSoundFontFile*>(Handle);
    auto* At = static_cast<char*>(Buffer);
    while (Count > 0) {
        if (F->Cancel && *F->Cancel) return FLUID_FAILED;
        const size_t N = size_t(std::min(Count, kReadSlice));
        if (std::fread(At, 1, N, F->File) != N) return FLUID_FAILED;
        At += N;
        Count -= fluid_long_long_t(N);
    }
    return FLUID_OK;
}

int SeekSoundFont(void* Handle, fluid_long_long_t Offset, int Origin) {
    auto* F = static_cast<TSoundFontFile*>(Handle);
    return fseeko(F->File, off_t(Offset), Origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t TellSoundFont(void* Handle) {
    const off_t At = ftello(static_cast<TSoundFontFile*>(Handle)->File);
    return At < 0 ? FLUID_FAILED : fluid_long_long_t(At);
}

int CloseSoundFont(void* Handle) {
    auto* F = static_cast<TSoundFontFile*>(Handle);
    const int Result = std::fclose(F->File) == 0 ? FLUID_OK : FLUID_FAILED;
    delete F;
    return Result;
}

// Loads the SoundFont through our loader; false when it failed or was abandoned.
bool LoadSoundFont(fluid_synth_t* Synth, fluid_settings_t* Settings, const std::string& Path,
                   const std::atomic<bool>& Cancel) {
    std::string Name = Path;
    if (fluid_sfloader_t* Loader = new_fluid_defsfloader(Settings)) {
        fluid_sfloader_set_callbacks(Loader, OpenSoundFont, ReadSoundFont, SeekSoundFont,
                                     TellSoundFont, CloseSoundFont);
        fluid_synth_add_sfloader(Synth, Loader);  // the synthesizer frees it
        Name = std::string(kOwnLoaderPrefix) + Path;
    }
    tLoadCancel = &Cancel;
    const int Id = fluid_synth_sfload(Synth, Name.c_str(), 1);
    tLoadCancel = nullptr;
    return Id != FLUID_FAILED;
}

fluid_settings_t* NewSynthSettings(int SampleRate) {
    fluid_settings_t* Settings = new_fluid_settings();
    if (!Settings) return nullptr;
    fluid_settings_setnum(Settings, "synth.sample-rate", SampleRate);
    fluid_settings_setnum(Settings, "synth.gain", kGain);
    // Locking 150 MB of samples in RAM fails for ordinary users and buys nothing here.
    fluid_settings_setint(Settings, "synth.lock-memory", 0);
    // Only the samples of the presets a song can use are loaded, mostly a fraction of a GM
    // font. Which ones is decided at open (PinPresets), never while rendering.
    fluid_settings_setint(Settings, "synth.dynamic-sample-loading", 1);
    return Settings;
}

std::string BaseName(const std::string& Path) {
    const size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

TMediaPlayer::TMediaPlayer(TMediaPlayerOptions Options) : FOptions(std::move(Options)) {
    MuteFluidSynthLog();
    // Loading a GM SoundFont takes most of a second: keep it off the start-up path.
    FStarter = std::thread(&TMediaPlayer::StartEngine, this);
}

TMediaPlayer::~TMediaPlayer() {
    // Stop the song, stop rendering, then free: deleting the synthesizer while anything still
    // renders it crashes.
    FShuttingDown = true;
    if (FStarter.joinable()) FStarter.join();
    FinishPinning();
    AbandonSoundFontLoad();
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FPlaying = false;
        FPlayingFlag = false;
        if (FSynth) fluid_synth_all_sounds_off(FSynth, -1);
    }
    if (FDriver) delete_fluid_audio_driver(FDriver);
    {
        std::lock_guard<std::mutex> Lock(FSilentLock);
        FSilentStop = true;
    }
    FSilentWake.notify_all();
    if (FSilentThread.joinable()) FSilentThread.join();
    if (FSynth) delete_fluid_synth(FSynth);
    if (FChosenSettings) delete_fluid_settings(FChosenSettings);
    if (FSettings) delete_fluid_settings(FSettings);
}

void TMediaPlayer::StartEngine() {
    std::string Error;
    FSettings = NewSynthSettings(FSampleRate);
    if (FSettings) FSynth = new_fluid_synth(FSettings);
    if (!FSynth) {
        Error = "The software synthesizer cannot be started";
    } else if (FShuttingDown) {
        // Destroyed before the font was needed: nobody waits for it.
    } else if (!LoadSoundFont(FSynth, FSettings, FOptions.SoundFont, FShuttingDown)) {
        if (!FShuttingDown)
            Error = "The General MIDI SoundFont \"" + FOptions.SoundFont +
                    "\" cannot be loaded; it comes with the package fluid-soundfont-gm";
    } else if (!FShuttingDown) {
        // What a reset selects (program 0, and the drum kit on channel 10): every song wants
        // them, and the reset at open then loads nothing while it holds the song's lock.
        tLoadCancel = &FShuttingDown;
        PinPresets({{0, 0}, {kDrumBank, 0}});
        tLoadCancel = nullptr;
        FLiveReady = true;
        StartClock();
    }
    std::lock_guard<std::mutex> Lock(FEngineLock);
    FEngineDone = true;
    FEngineError = Error;
    FEngineReady.notify_all();
}

void TMediaPlayer::StartClock() {
    if (FOptions.Clock == TAudioClock::Offline) return;
    const char* Env = std::getenv("RUVO_SILENT_AUDIO");
    const bool Forced = Env && std::strcmp(Env, "1") == 0;
    if (FOptions.Clock == TAudioClock::Device && !Forced) {
        FDriver = OpenSoundDevice(FSettings, &TMediaPlayer::AudioCallback, this);
        if (FDriver) {
            FDeviceClock = true;
            return;
        }
        if (FOptions.OnNoSoundDevice) FOptions.OnNoSoundDevice();
    }
    FSilentClock = true;
    FSilentThread = std::thread(&TMediaPlayer::SilentClockLoop, this);
}

void TMediaPlayer::WaitForEngine() {
    std::unique_lock<std::mutex> Lock(FEngineLock);
    FEngineReady.wait(Lock, [this] { return FEngineDone; });
    if (!FEngineError.empty()) throw EMCIDeviceError(FEngineError);
}

void TMediaPlayer::SilentClockLoop() {
    std::unique_lock<std::mutex> Wait(FSilentLock);
    while (!FSilentStop) {
        Wait.unlock();
        {
            std::lock_guard<std::mutex> Lock(FLock);
            CatchUpLocked();
        }
        Wait.lock();
        FSilentWake.wait_for(Wait, std::chrono::milliseconds(5), [this] { return FSilentStop; });
    }
}

int64_t TMediaPlayer::ClockSample() const {
    const auto Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - FPlayedAt);
    return std::min(FEndSample, FPlayedFrom + Elapsed.count() * FSampleRate / 1000000);
}

void TMediaPlayer::CatchUpLocked() {
    if (!FPlaying) return;
    const int64_t Due = ClockSample();
    // Nobody hears the silent clock: where rendering falls behind real time (a huge song on a
    // busy machine), it skips ahead rather than hold the lock or the song back. The events
    // passed over still go out, at the next render.
    FSample = std::max(FSample, Due - FSampleRate / 10);
    FSilentOut.resize(2 * kSilentBlock);
    while (FPlaying) {
        // At the end, one more render lets the renderer see it and stop the song.
        const bool AtEnd = FSample >= FEndSample;
        if (!AtEnd && FSample >= Due) break;
        const int N = AtEnd ? kSilentBlock : int(std::min<int64_t>(kSilentBlock, Due - FSample));
        std::fill_n(FSilentOut.begin(), 2 * kSilentBlock, 0.0f);
        float* Out[2] = {FSilentOut.data(), FSilentOut.data() + kSilentBlock};
        RenderLocked(N, 2, Out);
    }
}

int TMediaPlayer::AudioCallback(void* Data, int Len, int NFx, float* Fx[], int NOut, float* Out[]) {
    // Only JACK's multi-channel set-up hands separate effect buffers; the effects are mixed
    // into the dry ones either way.
    (void)NFx;
    (void)Fx;
    auto* Self = static_cast<TMediaPlayer*>(Data);
    std::lock_guard<std::mutex> Lock(Self->FLock);
    Self->RenderLocked(Len, NOut, Out);
    return FLUID_OK;
}

void TMediaPlayer::RenderLocked(int Frames, int NOut, float** Out) {
    NOut = std::min(NOut, kMaxBuffers);
    float* OutAt[kMaxBuffers];
    float* FxAt[kMaxBuffers];
    int Done = 0;
    while (Done < Frames) {
        int64_t Chunk = Frames - Done;
        if (FPlaying) {
            const size_t Count = FSchedule.Events.size();
            while (FNext < Count && SampleOf(FSchedule.Events[FNext].TimeMs) <= FSample)
                SendLocked(FSchedule.Events[FNext++]);
            if (FSample >= FEndSample) {
                // The end: the position stays there. Release what still sounds.
                FPlaying = false;
                FPlayingFlag = false;
                fluid_synth_all_notes_off(FSynth, -1);
            } else {
                const int64_t Until =
                    FNext < Count ? std::min(SampleOf(FSchedule.Events[FNext].TimeMs), FEndSample)
                                  : FEndSample;
                Chunk = std::min(Chunk, Until - FSample);
            }
        }
        for (int I = 0; I < NOut; ++I) OutAt[I] = Out[I] + Done;
        // Reverb and chorus go into the dry buffers: stereo pairs for each effect.
        for (int I = 0; I < 2 * NOut; ++I) FxAt[I] = OutAt[I % NOut];
        fluid_synth_process(FSynth, int(Chunk), std::min(2 * NOut, kMaxBuffers), FxAt, NOut, OutAt);
        if (FPlaying) {
            FSample += Chunk;
            FHeldBack = std::min<int64_t>(FHeldBack + Chunk, FLimiter.Latency());
        }
        Done += int(Chunk);
    }
    // Every output, the sound card's, the silent clock's and the offline one, is limited.
    if (NOut >= 2) FLimiter.Process(Out[0], Out[1], Frames);
    PublishPositionLocked();
}

void TMediaPlayer::SendLocked(const TScheduledEvent& E) {
    const int Channel = E.Status & 0x0F;
    switch (E.Status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(FSynth, Channel, E.Data1);
            break;
        case 0x90:
            if (E.Data2 == 0)
                fluid_synth_noteoff(FSynth, Channel, E.Data1);
            else
                fluid_synth_noteon(FSynth, Channel, E.Data1, E.Data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(FSynth, Channel, E.Data1, E.Data2);
            break;
        case 0xB0:
            fluid_synth_cc(FSynth, Channel, E.Data1, E.Data2);
            break;
        case 0xC0:
            fluid_synth_program_change(FSynth, Channel, E.Data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(FSynth, Channel, E.Data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(FSynth, Channel, (E.Data1 & 0x7F) | (E.Data2 & 0x7F) << 7);
            break;
        default:
            break;
    }
}

void TMediaPlayer::RestoreLocked(const std::vector<TScheduledEvent>& Messages) {
    // From the synthesizer's defaults (which also silences every voice) to the song's state.
    fluid_synth_system_reset(FSynth);
    for (const TScheduledEvent& E : Messages) SendLocked(E);
}

int64_t TMediaPlayer::SampleOf(long double Ms) const {
    constexpr long double Max = static_cast<long double>(INT64_MAX / 2);
    return static_cast<int64_t>(
        std::min(Max, std::nearbyint(Ms * static_cast<long double>(FSampleRate) / 1000)));
}

int32_t TMediaPlayer::MsOfSample(int64_t Sample) const {
    if (Sample >= FEndSample) return FLength;
    return int32_t(std::min<int64_t>(Sample * 1000 / FSampleRate, FLength));
}

void TMediaPlayer::PublishPositionLocked() {
    // While it plays, the position is that of what leaves the limiter, not of what entered it.
    FPositionMs = FOpen ? MsOfSample(FPlaying ? FSample - FHeldBack : FSample) : 0;
}

void TMediaPlayer::CloseFile() {
    FinishPinning();
    // A huge song's schedule takes a while to free: that happens after the lock is released.
    TEventSchedule Old;
    std::lock_guard<std::mutex> Lock(FLock);
    FPlaying = false;
    FPlayingFlag = false;
    // An open file means the engine has started; before that the synthesizer is not ours to touch.
    if (FOpen) fluid_synth_all_sounds_off(FSynth, -1);
    FOpen = false;
    std::swap(FSchedule, Old);
    FEndSample = 0;
    FLength = 0;
    FNext = 0;
    FSample = 0;
    PublishPositionLocked();
}

void TMediaPlayer::Open(const std::string& FileName) {
    CloseFile();
    TMidiFile File;
    LoadSong(File, FileName);
    OpenLoaded(FileName, File);
}

void TMediaPlayer::OpenLoaded(const std::string& FileName, const TMidiFile& File) {
    CloseFile();
    const std::string Shown = BaseName(FileName);
    if (!File.Division().GivesTime())
        throw EMCIDeviceError("Cannot play \"" + Shown + "\": the file gives no time division");
    TEventSchedule Schedule = BuildEventSchedule(File);
    WaitForEngine();

    const int64_t EndSample = SampleOf(Schedule.EndMs);
    const int32_t Length =
        static_cast<int32_t>(std::min<long double>(INT32_MAX, std::nearbyint(Schedule.EndMs)));
    std::vector<TPreset> Wanted = WantedPresets(Schedule.Events);

    {
        std::lock_guard<std::mutex> Lock(FLock);
        std::swap(FSchedule, Schedule);  // frees nothing under the lock
        FEndSample = EndSample;
        FLength = Length;
        FNext = 0;
        FSample = 0;
        RestoreLocked({});
        FOpen = true;
        PublishPositionLocked();
    }
    // The samples of the song's presets load from the SoundFont file, a tenth of a second
    // for a song of many instruments: on a thread of their own, so that the song shows at
    // once (first_picture_bench). Play and seeks wait for them, since no preset may load on
    // the audio thread; the destructor cuts the reads short.
    FPinner = std::thread([this, Wanted = std::move(Wanted)] {
        tLoadCancel = &FShuttingDown;
        // Now that no channel selects them, the previous song's own presets free their samples.
        UnpinPresets(PinPresets(Wanted));
        tLoadCancel = nullptr;
    });
}

void TMediaPlayer::FinishPinning() {
    if (FPinner.joinable()) FPinner.join();
}

std::vector<TMediaPlayer::TPreset> TMediaPlayer::WantedPresets(
    const std::vector<TScheduledEvent>& Events) {
    // Every bank a channel's bank select can set, with every program its program changes can
    // set, and the synthesizer's own choices at reset and when a preset is missing: drums
    // take bank 128 on channel 10, the others fall back to bank 0 and then to program 0.
    std::array<std::bitset<129>, 16> Banks, Programs;
    for (int Channel = 0; Channel < 16; ++Channel) {
        Banks[size_t(Channel)].set(Channel == kDrumChannel ? kDrumBank : 0);
        Programs[size_t(Channel)].set(0);
    }
    for (const TScheduledEvent& E : Events) {
        const size_t Channel = E.Status & 0x0F;
        if ((E.Status & 0xF0) == 0xC0) Programs[Channel].set(E.Data1 & 0x7F);
        if ((E.Status & 0xF0) == 0xB0 && E.Data1 == 0 && Channel != kDrumChannel)
            Banks[Channel].set(E.Data2 & 0x7F);
    }
    std::vector<TPreset> Wanted;
    for (size_t Channel = 0; Channel < 16; ++Channel) {
        for (int Bank = 0; Bank <= kDrumBank; ++Bank) {
            if (!Banks[Channel].test(size_t(Bank))) continue;
            for (int Program = 0; Program < 128; ++Program)
                if (Programs[Channel].test(size_t(Program))) Wanted.push_back({Bank, Program});
        }
    }
    std::sort(Wanted.begin(), Wanted.end());
    Wanted.erase(std::unique(Wanted.begin(), Wanted.end()), Wanted.end());
    return Wanted;
}

std::vector<TMediaPlayer::TPreset> TMediaPlayer::PinInto(fluid_synth_t* Synth,
                                                         const std::vector<TPreset>& Wanted) {
    fluid_sfont_t* Font = fluid_synth_get_sfont(Synth, 0);
    std::vector<TPreset> Pinned;
    if (!Font) return Pinned;
    for (const TPreset& P : Wanted)
        if (fluid_synth_pin_preset(Synth, fluid_sfont_get_id(Font), P.first, P.second) == FLUID_OK)
            Pinned.push_back(P);
    return Pinned;
}

std::vector<TMediaPlayer::TPreset> TMediaPlayer::PinPresets(const std::vector<TPreset>& Wanted) {
    std::vector<TPreset> Pinned = PinInto(FSynth, Wanted);
    // The previous song's pins that this song does not share.
    std::vector<TPreset> Released;
    std::set_difference(FPinned.begin(), FPinned.end(), Pinned.begin(), Pinned.end(),
                        std::back_inserter(Released));
    FPinned = std::move(Pinned);
    return Released;
}

void TMediaPlayer::UnpinPresets(const std::vector<TPreset>& Presets) {
    fluid_sfont_t* Font = fluid_synth_get_sfont(FSynth, 0);
    if (!Font) return;
    for (const TPreset& P : Presets)
        fluid_synth_unpin_preset(FSynth, fluid_sfont_get_id(Font), P.first, P.second);
}

void TMediaPlayer::RequireOpen() const {
    if (!FOpen) throw EMCIDeviceError("No MCI device open");
}

void TMediaPlayer::Play() {
    RequireOpen();
    FinishPinning();
    UseLoadedSoundFont();
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FPlaying) FHeldBack = 0;
    FPlayedAt = std::chrono::steady_clock::now();
    FPlayedFrom = FSample;
    FPlaying = true;
    FPlayingFlag = true;
}

void TMediaPlayer::Stop() {
    RequireOpen();
    std::lock_guard<std::mutex> Lock(FLock);
    // The silent clock stops where real time has brought the song, not where it last rendered.
    if (FSilentClock) CatchUpLocked();
    FPlaying = false;
    FPlayingFlag = false;
    fluid_synth_all_sounds_off(FSynth, -1);
    PublishPositionLocked();  // what the limiter still holds counts as heard
}

int32_t TMediaPlayer::Position() {
    // The silent clock's position is real time since Play, read now: the renderer publishes
    // only every few milliseconds, and a position that stale moves ticks across the rounding
    // edge of the frame clock.
    // Only this thread writes what ClockSample reads, so no lock is needed (the renderer may
    // hold it for a while).
    if (FSilentClock && FPlayingFlag) return MsOfSample(ClockSample());
    return FPositionMs;
}

void TMediaPlayer::SetPosition(int32_t Ms) {
    RequireOpen();
    FinishPinning();
    Ms = std::clamp(Ms, 0, FLength);
    // Rounded up, so that the position read back is Ms itself.
    const int64_t Target = (int64_t(Ms) * FSampleRate + 999) / 1000;
    // Only this thread changes the schedule, so it is read here without the lock.
    const auto& Events = FSchedule.Events;
    const size_t Next = size_t(std::lower_bound(Events.begin(), Events.end(), Target,
                                                [this](const TScheduledEvent& E, int64_t T) {
                                                    return SampleOf(E.TimeMs) < T;
                                                }) -
                               Events.begin());
    const std::vector<TScheduledEvent> Restore =
        RestoreMessages(ChannelStateBefore(FSchedule.Events, Next));
    std::lock_guard<std::mutex> Lock(FLock);
    RestoreLocked(Restore);
    // The seek cuts the sound; the limiter starts afresh with it, at the volume set.
    FLimiter.Reset();
    FHeldBack = 0;
    FNext = Next;
    FSample = Target;
    FPlayedAt = std::chrono::steady_clock::now();
    FPlayedFrom = Target;
    PublishPositionLocked();
}

void TMediaPlayer::Rewind() {
    SetPosition(0);
}

int32_t TMediaPlayer::Length() {
    RequireOpen();
    return FLength;
}

void TMediaPlayer::SetVolume(double Db) {
    if (!std::isfinite(Db)) return;
    std::lock_guard<std::mutex> Lock(FLock);
    FVolumeDb = Db;
    FLimiter.SetGain(std::pow(10.0, Db / 20));
}

void TMediaPlayer::SetLimiterBypass(bool Bypass) {
    RequireOffline("SetLimiterBypass");
    std::lock_guard<std::mutex> Lock(FLock);
    FLimiter.SetBypass(Bypass);
}

bool TMediaPlayer::IsOpen() const {
    return FOpen;
}

bool TMediaPlayer::IsPlaying() const {
    return FPlayingFlag;
}

void TMediaPlayer::PlayLive(uint8_t Status, uint8_t Data1, uint8_t Data2) {
    // Without FLock: FluidSynth's own lock orders it with the rendering, and a MIDI thread
    // must not wait for a whole block to be rendered.
    // FLiveLock only keeps the synthesizer from being swapped away meanwhile.
    std::lock_guard<std::mutex> Live(FLiveLock);
    if (FLiveReady) SendLocked({0, Status, Data1, Data2});
}

int32_t TMediaPlayer::SoundingVoices() const {
    std::lock_guard<std::mutex> Live(FLiveLock);
    return FLiveReady ? fluid_synth_get_active_voice_count(FSynth) : 0;
}

bool TMediaPlayer::HasSoundDevice() const {
    return FDeviceClock;
}

void TMediaPlayer::RequireOffline(const char* What) const {
    if (FOptions.Clock != TAudioClock::Offline)
        throw std::logic_error(std::string(What) + " needs the offline clock");
    RequireOpen();
}

void TMediaPlayer::Render(int32_t Frames, float* Left, float* Right) {
    RequireOffline("Render");
    std::fill_n(Left, Frames, 0.0f);
    std::fill_n(Right, Frames, 0.0f);
    float* Out[2] = {Left, Right};
    std::lock_guard<std::mutex> Lock(FLock);
    RenderLocked(Frames, 2, Out);
}

void TMediaPlayer::RenderOffline(const std::string& WavPath, int32_t TailMs) {
    RequireOffline("RenderOffline");
    Rewind();
    const int64_t Frames = FEndSample + int64_t(std::max(TailMs, 0)) * FSampleRate / 1000;
    TWavWriter Out(WavPath, FSampleRate, Frames);
    Play();
    constexpr int Block = 4096;
    std::vector<float> Left(Block), Right(Block);
    for (int64_t Done = 0; Done < Frames;) {
        const int N = int(std::min<int64_t>(Block, Frames - Done));
        Render(N, Left.data(), Right.data());
        Out.Write(Left.data(), Right.data(), N);
        Done += N;
    }
    Stop();
    Out.Finish();
}

void TMediaPlayer::ChangeSoundFont(const std::string& Path,
                                   std::function<void(const std::string& Error)> Loaded) {
    AbandonSoundFontLoad();
    FFontLoadCancel = false;
    FFontLoader = std::thread([this, Path, Loaded = std::move(Loaded)] {
        // A synthesizer of its own, set up as the first one, so that the one playing is never
        // held up while the file is read, and stays as it is when the file does not load.
        fluid_settings_t* Settings = NewSynthSettings(FSampleRate);
        fluid_synth_t* Synth = Settings ? new_fluid_synth(Settings) : nullptr;
        const bool Ok = Synth && ::LoadSoundFont(Synth, Settings, Path, FFontLoadCancel);
        if (!Ok || FFontLoadCancel) {
            if (Synth) delete_fluid_synth(Synth);
            if (Settings) delete_fluid_settings(Settings);
            if (!FFontLoadCancel)
                Loaded("The SoundFont \"" + Path +
                       "\" cannot be loaded: it is missing, unreadable or not a SoundFont "
                       "(.sf2 or .sf3). The previous SoundFont stays in use.");
            return;
        }
        {
            std::lock_guard<std::mutex> Lock(FFontLock);
            FLoadedSynth = Synth;
            FLoadedSettings = Settings;
        }
        Loaded({});
    });
}

void TMediaPlayer::AbandonSoundFontLoad() {
    FFontLoadCancel = true;
    if (FFontLoader.joinable()) FFontLoader.join();
    std::lock_guard<std::mutex> Lock(FFontLock);
    if (FLoadedSynth) delete_fluid_synth(FLoadedSynth);
    if (FLoadedSettings) delete_fluid_settings(FLoadedSettings);
    FLoadedSynth = nullptr;
    FLoadedSettings = nullptr;
}

void TMediaPlayer::UseLoadedSoundFont() {
    if (FPlayingFlag) return;
    fluid_synth_t* Synth = nullptr;
    fluid_settings_t* Settings = nullptr;
    {
        std::lock_guard<std::mutex> Lock(FFontLock);
        if (!FLoadedSynth) return;
        WaitForEngine();  // the first synthesizer is the renderer's until the engine runs
        std::swap(Synth, FLoadedSynth);
        std::swap(Settings, FLoadedSettings);
    }
    fluid_synth_set_gain(Synth, fluid_synth_get_gain(FSynth));
    // The new synthesizer's presets load before it renders, never under the song's lock.
    std::vector<TPreset> Pinned =
        PinInto(Synth, FOpen ? WantedPresets(FSchedule.Events)
                             : std::vector<TPreset>{{0, 0}, {kDrumBank, 0}});
    const std::vector<TScheduledEvent> Restore =
        RestoreMessages(ChannelStateBefore(FSchedule.Events, FNext));
    fluid_synth_t* Previous = nullptr;
    {
        std::scoped_lock Lock(FLock, FLiveLock);
        Previous = FSynth;
        FSynth = Synth;
        // The new synthesizer takes over the channels of the song where it stands.
        RestoreLocked(Restore);
    }
    FPinned = std::move(Pinned);
    delete_fluid_synth(Previous);
    if (FChosenSettings) delete_fluid_settings(FChosenSettings);
    FChosenSettings = Settings;
}
