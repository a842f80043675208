#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/DeviceRender.h"
#include "schedule/EventSchedule.h"
#include "synth/LiveInput.h"
#include "synth/MediaPlayerOptions.h"
#include "synth/PresetPins.h"
#include "synth/SoundClock.h"
#include "synth/SynthHolder.h"

// The player's sound parts, one per thread that drives them (SoundThreads.h): the synthesizer
// holder, live input beside the song, and the clock that renders into the output. It starts on
// a thread of its own, since loading a GM SoundFont takes most of a second. The song and its
// lock are the player's; the clock calls back into the player to render.
class TSynthEngine {
public:
    using TRenderFunc = TDeviceRender;

    TSynthEngine(const TMediaPlayerOptions& Options, int32_t SampleRate);
    // Stops rendering, then frees the synthesizer: freeing it while anything renders crashes.
    ~TSynthEngine();
    TSynthEngine(const TSynthEngine&) = delete;
    TSynthEngine& operator=(const TSynthEngine&) = delete;

    // Starts the engine in the background: once the SoundFont is loaded, the device clock
    // calls Render(Data, ...) from the driver's thread, the silent clock calls SilentTick every
    // few milliseconds from its own. Called once, when the player is ready for both.
    void Start(TRenderFunc Render, void* Data, std::function<void()> SilentTick);
    // Waits until the engine runs; throws EMCIDeviceError when it cannot.
    void Wait();
    // Abandons a start-up still under way (its SoundFont reads stop) and waits for it; stops
    // live input.
    void BeginShutdown();
    // Stops the output; nothing renders afterwards.
    void StopRendering() { FClock.Stop(); }
    // True from BeginShutdown on: the cancel flag of every SoundFont read.
    const std::atomic<bool>& ShuttingDown() const { return FShuttingDown; }

    // The synthesizer in use: the renderer's, under the player's song lock, once Wait returned.
    _fluid_synth_t* Synth() const { return FHolder.Synth(); }
    bool DeviceClock() const { return FClock.DeviceClock(); }
    bool SilentClock() const { return FClock.SilentClock(); }
    const char* OutputName() const { return FClock.OutputName(); }
    int32_t OutputLatency() const { return FClock.OutputLatency(); }

    void AllSoundsOff() { FHolder.AllSoundsOff(); }
    // Pins Wanted in the synthesizer in use (see PresetPins.h); returns the presets pinned
    // before that are no longer wanted, for Unpin once no channel selects them. Presets live
    // input pinned stay.
    std::vector<TPreset> Pin(const std::vector<TPreset>& Wanted);
    void Unpin(const std::vector<TPreset>& Presets) { FHolder.Unpin(Presets); }
    // TSynthHolder::Swap, the channels then restored by Restore; the caller holds the song's
    // lock and lets go of what it returns after releasing it. Live input's pins stay with the
    // previous synthesizer.
    TSynthRef Swap(_fluid_synth_t* Synth, _fluid_hashtable_t* Settings, std::vector<TPreset> Pinned,
                   const std::vector<TScheduledEvent>& Restore);

    // A channel message played at once, beside the song (LiveInput.h).
    void PlayLive(const TScheduledEvent& E) { FLive.PlayLive(E); }
    bool LiveLoaderStarted() const { return FLive.LoaderStarted(); }
    // Voices the synthesizer is playing now, 0 before the SoundFont is loaded.
    int32_t SoundingVoices() const;

private:
    void Run();

    const TMediaPlayerOptions FOptions;
    const int32_t FSampleRate;
    TSoundClock::TRenderers FRenderers;
    std::atomic<bool> FShuttingDown{false};
    std::atomic<bool> FReadyForSound{false};  // the synthesizer has its SoundFont

    // Declared in this order so that the clock stops, then live input, before the synthesizer
    // is freed.
    TSynthHolder FHolder;
    TLiveInput FLive{FHolder, FShuttingDown};
    TSoundClock FClock;

    // The start-up thread; joined by BeginShutdown.
    std::thread FStarter;
    std::mutex FReadyLock;
    std::condition_variable FReady;
    bool FDone = false;
    std::string FError;  // empty when the engine runs
};
