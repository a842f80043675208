#include "synth/SoundClock.h"

#include <cstdlib>
#include <cstring>

#include "audio/JackOutput.h"
#include "audio/PulseOutput.h"
#include "audio/SilentClock.h"
#include "synth/AlsaOutput.h"

namespace {

// RUVO_AUDIO_OUTPUT=pulseaudio|jack|alsa takes that output only; unset, every one in turn.
bool OutputWanted(const char* Name) {
    const char* Env = std::getenv("RUVO_AUDIO_OUTPUT");
    return !Env || !*Env || std::strcmp(Env, Name) == 0;
}

}  // namespace

void TSoundClock::Open(const TMediaPlayerOptions& Options, int32_t SampleRate,
                       _fluid_hashtable_t* Settings, const TRenderers& Renderers) {
    if (Options.Clock == TAudioClock::Offline) return;
    const char* Env = std::getenv("RUVO_SILENT_AUDIO");
    const bool Forced = Env && std::strcmp(Env, "1") == 0;
    if (Options.Clock == TAudioClock::Device && !Forced) {
        if (OpenDevice(SampleRate, Settings, Renderers)) {
            FInUse = FOutput.get();
            FDevice = true;
            return;
        }
        if (Options.OnNoSoundDevice) Options.OnNoSoundDevice();
    }
    FOutput = std::make_unique<TSilentClock>(Renderers.SilentTick);
    FInUse = FOutput.get();
    FSilent = true;
}

bool TSoundClock::OpenDevice(int32_t SampleRate, _fluid_hashtable_t* Settings,
                             const TRenderers& Renderers) {
    // The desktop's sound server first, through its own interface: through ALSA's plugin for
    // it, an underrun on a busy desktop silenced us for about two seconds (bench/dropout).
#ifdef RUVO_HAVE_PULSE
    if (OutputWanted("pulseaudio")) {
        FOutput = TPulseOutput::Open(SampleRate, Renderers.Render, Renderers.Data, FLatency);
        if (FOutput) return true;
    }
#endif
    // Then a JACK server's own client: ALSA's device is usually the JACK server's, and busy.
#ifdef RUVO_HAVE_JACK
    if (OutputWanted("jack")) {
        FOutput = TJackOutput::Open(SampleRate, Renderers.Render, Renderers.Data, FLatency);
        if (FOutput) return true;
    }
#endif
    if (OutputWanted("alsa")) {
        FOutput = TAlsaOutput::Open(Settings, Renderers.Render, Renderers.Data);
        if (FOutput) return true;
    }
    return false;
}

void TSoundClock::Stop() {
    FInUse = nullptr;
    // A render under way may still read the latency: the output outlives it.
    FOutput.reset();
}

const char* TSoundClock::OutputName() const {
    const TSoundOutput* Output = FInUse;
    return Output ? Output->Name() : "";
}

int32_t TSoundClock::OutputLatency() const {
    const TSoundOutput* Output = FInUse;
    return Output ? Output->Latency() : 0;
}
