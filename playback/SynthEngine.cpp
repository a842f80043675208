#include "playback/SynthEngine.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#ifdef RUVO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "playback/MciError.h"
#include "playback/SoundFontLoader.h"
#include "playback/SynthOutput.h"

namespace {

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

}  // namespace

TSynthEngine::TSynthEngine(const TMediaPlayerOptions& Options, int32_t SampleRate)
    : FOptions(Options), FSampleRate(SampleRate) {
    MuteFluidSynthLog();
}

TSynthEngine::~TSynthEngine() {
    BeginShutdown();
    StopRendering();
    if (FSynth) delete_fluid_synth(FSynth);
    if (FChosenSettings) delete_fluid_settings(FChosenSettings);
    if (FSettings) delete_fluid_settings(FSettings);
}

void TSynthEngine::Start(TRenderFunc Render, void* Data, std::function<void()> SilentTick) {
    FRender = Render;
    FRenderData = Data;
    FSilentTick = std::move(SilentTick);
    FStarter = std::thread(&TSynthEngine::Run, this);
}

void TSynthEngine::BeginShutdown() {
    FShuttingDown = true;
    if (FStarter.joinable()) FStarter.join();
}

void TSynthEngine::StopRendering() {
    if (FDriver) delete_fluid_audio_driver(FDriver);
    FDriver = nullptr;
    {
        std::lock_guard<std::mutex> Lock(FSilentLock);
        FSilentStop = true;
    }
    FSilentWake.notify_all();
    if (FSilentThread.joinable()) FSilentThread.join();
}

void TSynthEngine::Run() {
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
        // Every song wants the reset's presets, and the reset at open then loads nothing while
        // it holds the song's lock.
        {
            TLoadCancelScope Scope(FShuttingDown);
            Pin(ResetPresets());
        }
        FLiveReady = true;
        StartClock();
    }
    std::lock_guard<std::mutex> Lock(FReadyLock);
    FDone = true;
    FError = Error;
    FReady.notify_all();
}

void TSynthEngine::StartClock() {
    if (FOptions.Clock == TAudioClock::Offline) return;
    const char* Env = std::getenv("RUVO_SILENT_AUDIO");
    const bool Forced = Env && std::strcmp(Env, "1") == 0;
    if (FOptions.Clock == TAudioClock::Device && !Forced) {
        FDriver = OpenSoundDevice(FSettings, FRender, FRenderData);
        if (FDriver) {
            FDeviceClock = true;
            return;
        }
        if (FOptions.OnNoSoundDevice) FOptions.OnNoSoundDevice();
    }
    FSilentClock = true;
    FSilentThread = std::thread(&TSynthEngine::SilentClockLoop, this);
}

void TSynthEngine::Wait() {
    std::unique_lock<std::mutex> Lock(FReadyLock);
    FReady.wait(Lock, [this] { return FDone; });
    if (!FError.empty()) throw EMCIDeviceError(FError);
}

void TSynthEngine::SilentClockLoop() {
    std::unique_lock<std::mutex> Wait(FSilentLock);
    while (!FSilentStop) {
        Wait.unlock();
        FSilentTick();
        Wait.lock();
        FSilentWake.wait_for(Wait, std::chrono::milliseconds(5), [this] { return FSilentStop; });
    }
}

void TSynthEngine::AllSoundsOff() {
    if (FSynth) fluid_synth_all_sounds_off(FSynth, -1);
}

std::vector<TPreset> TSynthEngine::Pin(const std::vector<TPreset>& Wanted) {
    std::vector<TPreset> Pinned = PinInto(FSynth, Wanted);
    std::vector<TPreset> Released;
    std::set_difference(FPinned.begin(), FPinned.end(), Pinned.begin(), Pinned.end(),
                        std::back_inserter(Released));
    FPinned = std::move(Pinned);
    return Released;
}

void TSynthEngine::Unpin(const std::vector<TPreset>& Presets) {
    UnpinFrom(FSynth, Presets);
}

void TSynthEngine::Replace(fluid_synth_t* Synth, fluid_settings_t* Settings,
                           std::vector<TPreset> Pinned, std::mutex& SongLock,
                           const std::vector<TScheduledEvent>& Restore) {
    fluid_synth_set_gain(Synth, fluid_synth_get_gain(FSynth));
    fluid_synth_t* Previous = nullptr;
    {
        std::scoped_lock Lock(SongLock, FLiveLock);
        Previous = FSynth;
        FSynth = Synth;
        // The new synthesizer takes over the channels of the song where it stands.
        RestoreSynth(FSynth, Restore);
    }
    FPinned = std::move(Pinned);
    delete_fluid_synth(Previous);
    if (FChosenSettings) delete_fluid_settings(FChosenSettings);
    FChosenSettings = Settings;
}

void TSynthEngine::PlayLive(const TScheduledEvent& E) {
    // Without the song's lock: FluidSynth's own lock orders it with the rendering, and a MIDI
    // thread must not wait for a whole block to be rendered. The live lock only keeps the
    // synthesizer from being swapped away meanwhile.
    std::lock_guard<std::mutex> Live(FLiveLock);
    if (FLiveReady) SendToSynth(FSynth, E);
}

int32_t TSynthEngine::SoundingVoices() const {
    std::lock_guard<std::mutex> Live(FLiveLock);
    return FLiveReady ? fluid_synth_get_active_voice_count(FSynth) : 0;
}
