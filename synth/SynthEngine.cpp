#include "synth/SynthEngine.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

#ifdef RUVO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include "audio/JackOutput.h"
#include "audio/PulseOutput.h"
#include "control/MciError.h"
#include "synth/SoundFontLoader.h"
#include "synth/SynthOutput.h"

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

// RUVO_AUDIO_OUTPUT=pulseaudio|jack|alsa takes that output only; unset, every one in turn.
bool OutputWanted(const char* Name) {
    const char* Env = std::getenv("RUVO_AUDIO_OUTPUT");
    return !Env || !*Env || std::strcmp(Env, Name) == 0;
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
    {
        std::lock_guard<std::mutex> Live(FLiveLock);
        FLiveStop = true;
    }
    FLiveWaiting.notify_all();
    if (FLivePinner.joinable()) FLivePinner.join();
}

void TSynthEngine::StopRendering() {
    if (FDriver) delete_fluid_audio_driver(FDriver);
    FDriver = nullptr;
    FPulse.reset();
    FJack.reset();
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
        if (OpenOutput()) {
            FDeviceClock = true;
            return;
        }
        if (FOptions.OnNoSoundDevice) FOptions.OnNoSoundDevice();
    }
    FSilentClock = true;
    FSilentThread = std::thread(&TSynthEngine::SilentClockLoop, this);
}

bool TSynthEngine::OpenOutput() {
    // The desktop's sound server first, through its own interface: through ALSA's plugin for
    // it, an underrun on a busy desktop silenced us for about two seconds (bench/dropout).
#ifdef RUVO_HAVE_PULSE
    if (OutputWanted("pulseaudio")) {
        FPulse = TPulseOutput::Open(FSampleRate, FRender, FRenderData, FOutputLatency);
        if (FPulse) {
            FOutputName = "PulseAudio";
            return true;
        }
    }
#endif
    // Then a JACK server's own client: ALSA's device is usually the JACK server's, and busy.
#ifdef RUVO_HAVE_JACK
    if (OutputWanted("jack")) {
        FJack = TJackOutput::Open(FSampleRate, FRender, FRenderData, FOutputLatency);
        if (FJack) {
            FOutputName = "JACK";
            return true;
        }
    }
#endif
    if (OutputWanted("alsa")) {
        fluid_settings_setstr(FSettings, "audio.driver", "alsa");
        FDriver = OpenSoundDevice(FSettings, FRender, FRenderData);
        if (FDriver) {
            FOutputName = "ALSA";
            return true;
        }
    }
    return false;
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
    // Live program changes go at once to the presets live input pinned: they stay pinned.
    std::lock_guard<std::mutex> Live(FLiveLock);
    std::erase_if(Released, [this](TPreset P) { return FLiveGate.Holds(P); });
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
        std::lock_guard<std::mutex> Pinning(FLivePinLock);
        std::scoped_lock Lock(SongLock, FLiveLock);
        Previous = FSynth;
        FSynth = Synth;
        // The new synthesizer takes over the channels of the song where it stands.
        RestoreSynth(FSynth, Restore);
        FLiveGate.ForgetPins();
    }
    FPinned = std::move(Pinned);
    delete_fluid_synth(Previous);
    if (FChosenSettings) delete_fluid_settings(FChosenSettings);
    FChosenSettings = Settings;
}

void TSynthEngine::PlayLive(const TScheduledEvent& E) {
    // Without the song's lock: FluidSynth's own lock orders it with the rendering, and a MIDI
    // thread must not wait for a whole block to be rendered. The live lock keeps the
    // synthesizer from being swapped away meanwhile.
    std::lock_guard<std::mutex> Live(FLiveLock);
    if (!FLiveReady || FLiveStop) return;
    if (FLiveGate.MayPass(E, IsProgramChange(E) ? LiveSelection(E) : TPreset{})) {
        SendToSynth(FSynth, E);
        return;
    }
    FLiveGate.Queue(E);
    // The pinning thread starts with the first preset live input waits for: players without
    // live input (the offline render, video export) never start it.
    if (!FLivePinner.joinable()) FLivePinner = std::thread(&TSynthEngine::LivePinLoop, this);
    FLiveWaiting.notify_one();
}

TPreset TSynthEngine::LiveSelection(const TScheduledEvent& ProgramChange) const {
    int Font = 0, Bank = 0, Program = 0;
    fluid_synth_get_program(FSynth, ProgramChange.Status & 0x0F, &Font, &Bank, &Program);
    return SelectedPreset(ProgramChange, Bank);
}

void TSynthEngine::LivePinLoop() {
    // A pin cut short by the shutdown loads nothing more.
    TLoadCancelScope Scope(FShuttingDown);
    for (;;) {
        {
            std::unique_lock<std::mutex> Live(FLiveLock);
            FLiveWaiting.wait(Live, [this] { return FLiveStop || !FLiveGate.Empty(); });
            if (FLiveStop) return;
        }
        std::lock_guard<std::mutex> Pinning(FLivePinLock);
        std::optional<TPreset> Wanted;
        {
            // The messages before it on its channel have been sent: the channel's bank is
            // the one the program change meets.
            std::lock_guard<std::mutex> Live(FLiveLock);
            const TScheduledEvent& E = FLiveGate.Front();
            if (IsProgramChange(E)) Wanted = LiveSelection(E);
            if (Wanted && FLiveGate.Pinned(*Wanted)) Wanted.reset();
        }
        std::vector<TPreset> Kept;
        if (Wanted) {
            for (const TPreset& P : PresetFallbacks(*Wanted)) {
                Kept = PinInto(FSynth, {P});
                if (!Kept.empty()) break;
            }
        }
        std::lock_guard<std::mutex> Live(FLiveLock);
        if (Wanted) FLiveGate.MarkPinned(*Wanted, Kept);
        SendToSynth(FSynth, FLiveGate.Front());
        FLiveGate.Sent();
    }
}

int32_t TSynthEngine::SoundingVoices() const {
    std::lock_guard<std::mutex> Live(FLiveLock);
    return FLiveReady ? fluid_synth_get_active_voice_count(FSynth) : 0;
}
