#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/DeviceRender.h"
#include "audio/SoundOutput.h"
#include "synth/MediaPlayerOptions.h"

struct _fluid_hashtable_t;

// What drives the rendering: it chooses the output, opens it and owns it. The sound device is
// tried as PulseAudio, JACK, then ALSA (RUVO_AUDIO_OUTPUT=pulseaudio|jack|alsa takes that one
// only); without one, or with RUVO_SILENT_AUDIO=1, the silent clock; offline, nothing.
class TSoundClock {
public:
    struct TRenderers {
        TDeviceRender Render = nullptr;  // a sound device's callback, with Data
        void* Data = nullptr;
        std::function<void()> SilentTick;  // the silent clock's step
    };

    ~TSoundClock() { Stop(); }

    // Opens the output for Options.Clock; Settings are the synthesizer's, which ALSA's driver
    // keeps, so they must outlive the clock. Calls Options.OnNoSoundDevice when the device
    // clock falls back to the silent one. Called once.
    void Open(const TMediaPlayerOptions& Options, int32_t SampleRate, _fluid_hashtable_t* Settings,
              const TRenderers& Renderers);
    // Stops rendering for good.
    void Stop();

    bool DeviceClock() const { return FDevice; }
    bool SilentClock() const { return FSilent; }
    // The output's name, empty without a sound device; its latency as it reports it. Any thread.
    const char* OutputName() const;
    int32_t OutputLatency() const;

private:
    bool OpenDevice(int32_t SampleRate, _fluid_hashtable_t* Settings, const TRenderers& Renderers);

    std::unique_ptr<TSoundOutput> FOutput;
    std::atomic<TSoundOutput*> FInUse{nullptr};  // FOutput, for the readers on other threads
    std::atomic<int32_t> FLatency{0};            // written by the output's thread
    std::atomic<bool> FDevice{false};
    std::atomic<bool> FSilent{false};
};
