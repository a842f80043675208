#include "synth/SynthEngine.h"

#include <fluidsynth.h>

#include <utility>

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

}  // namespace

TSynthEngine::TSynthEngine(const TMediaPlayerOptions& Options, int32_t SampleRate)
    : FOptions(Options), FSampleRate(SampleRate) {
    MuteFluidSynthLog();
}

TSynthEngine::~TSynthEngine() {
    BeginShutdown();
    StopRendering();
}

void TSynthEngine::Start(TRenderFunc Render, void* Data, std::function<void()> SilentTick) {
    FRenderers = {Render, Data, std::move(SilentTick)};
    FStarter = std::thread(&TSynthEngine::Run, this);
}

void TSynthEngine::BeginShutdown() {
    FShuttingDown = true;
    if (FStarter.joinable()) FStarter.join();
    FLive.Stop();
}

void TSynthEngine::Run() {
    std::string Error;
    if (!FHolder.Create(FSampleRate)) {
        Error = "The software synthesizer cannot be started";
    } else if (FShuttingDown) {
        // Destroyed before the font was needed: nobody waits for it.
    } else if (!LoadSoundFont(FHolder.Synth(), FHolder.FirstSettings(), FOptions.SoundFont,
                              FShuttingDown)) {
        if (!FShuttingDown)
            Error = "The General MIDI SoundFont \"" + FOptions.SoundFont +
                    "\" cannot be loaded; it comes with the package fluid-soundfont-gm";
    } else if (!FShuttingDown) {
        // Every song wants the reset's presets, and the reset at open then loads nothing while
        // it holds the song's lock.
        {
            TLoadCancelScope Scope(FShuttingDown);
            FHolder.Pin(ResetPresets());
        }
        FReadyForSound = true;
        FLive.Enable();
        FClock.Open(FOptions, FSampleRate, FHolder.FirstSettings(), FRenderers);
    }
    std::lock_guard<std::mutex> Lock(FReadyLock);
    FDone = true;
    FError = Error;
    FReady.notify_all();
}

void TSynthEngine::Wait() {
    std::unique_lock<std::mutex> Lock(FReadyLock);
    FReady.wait(Lock, [this] { return FDone; });
    if (!FError.empty()) throw EMCIDeviceError(FError);
}

std::vector<TPreset> TSynthEngine::Pin(const std::vector<TPreset>& Wanted) {
    std::vector<TPreset> Released = FHolder.Pin(Wanted);
    // Live program changes go at once to the presets live input pinned: they stay pinned.
    FLive.KeepHeld(Released);
    return Released;
}

TSynthRef TSynthEngine::Swap(fluid_synth_t* Synth, fluid_settings_t* Settings,
                             std::vector<TPreset> Pinned,
                             const std::vector<TScheduledEvent>& Restore) {
    // The new synthesizer takes over the channels of the song where it stands; nobody else
    // plays it yet.
    RestoreSynth(Synth, Restore);
    return FHolder.Swap(Synth, Settings, std::move(Pinned));
}

int32_t TSynthEngine::SoundingVoices() const {
    return FReadyForSound ? FHolder.SoundingVoices() : 0;
}
