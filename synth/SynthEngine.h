#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "schedule/EventSchedule.h"
#include "synth/LivePresetGate.h"
#include "synth/MediaPlayerOptions.h"
#include "synth/PresetPins.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_audio_driver_t;
class TPulseOutput;
class TJackOutput;

// The synthesizer with its SoundFont, and the clock that drives its rendering: the sound
// device's driver, our silent thread, or nothing (offline). It starts on a thread of its own,
// since loading a GM SoundFont takes most of a second. The song and its lock are the player's;
// the engine calls back into the player to render.
class TSynthEngine {
public:
    // A sound driver's callback (FluidSynth's fluid_audio_func_t).
    using TRenderFunc = int (*)(void* Data, int Len, int NFx, float* Fx[], int NOut, float* Out[]);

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
    // Abandons a start-up still under way (its SoundFont reads stop) and waits for it.
    void BeginShutdown();
    // Stops the device's driver and the silent thread; nothing renders afterwards.
    void StopRendering();
    // True from BeginShutdown on: the cancel flag of every SoundFont read.
    const std::atomic<bool>& ShuttingDown() const { return FShuttingDown; }

    // The synthesizer in use: the renderer's, under the player's song lock, once Wait returned.
    _fluid_synth_t* Synth() const { return FSynth; }
    bool DeviceClock() const { return FDeviceClock; }
    // The sound device's name ("PulseAudio", "JACK", "ALSA"); empty without one.
    const char* OutputName() const { return FOutputName; }
    // Frames by which what is heard lags the end of the block being rendered, as the sound
    // server reports it; 0 where the output does not tell.
    int32_t OutputLatency() const { return FOutputLatency; }
    bool SilentClock() const { return FSilentClock; }

    // Cuts every voice at once, if the synthesizer exists.
    void AllSoundsOff();

    // Pins Wanted in the synthesizer in use (see PresetPins.h); returns the presets pinned
    // before that are no longer wanted, for Unpin once no channel selects them.
    std::vector<TPreset> Pin(const std::vector<TPreset>& Wanted);
    void Unpin(const std::vector<TPreset>& Presets);

    // Puts Synth, whose SoundFont is loaded and whose Pinned presets are, in place of the
    // synthesizer in use, with the channels restored by Restore; then frees the previous one.
    // SongLock is the player's lock the renderer holds: the change happens under it, after a
    // live pin under way. The presets live input pinned stay with the previous synthesizer.
    void Replace(_fluid_synth_t* Synth, _fluid_hashtable_t* Settings, std::vector<TPreset> Pinned,
                 std::mutex& SongLock, const std::vector<TScheduledEvent>& Restore);

    // A channel message played at once, beside the song; nothing until the SoundFont is loaded.
    // Any thread; never reads the SoundFont: a program change to a preset not pinned yet, and
    // what follows it on its channel, waits for the live pinning thread (LivePresetGate.h).
    void PlayLive(const TScheduledEvent& E);
    // Voices the synthesizer is playing now, 0 before the SoundFont is loaded.
    int32_t SoundingVoices() const;

private:
    void Run();
    void StartClock();
    // Opens the sound device's output, rendering through FRender; false when none answers.
    bool OpenOutput();
    void SilentClockLoop();
    void LivePinLoop();
    // The preset a live program change selects on its channel now; with FLiveLock held.
    TPreset LiveSelection(const TScheduledEvent& ProgramChange) const;

    const TMediaPlayerOptions FOptions;
    const int32_t FSampleRate;
    TRenderFunc FRender = nullptr;
    void* FRenderData = nullptr;
    std::function<void()> FSilentTick;

    // Created by the start-up thread, freed by the destructor after it joined.
    std::thread FStarter;
    std::mutex FReadyLock;
    std::condition_variable FReady;
    bool FDone = false;
    std::string FError;  // empty when the engine runs
    _fluid_hashtable_t* FSettings = nullptr;
    _fluid_synth_t* FSynth = nullptr;
    _fluid_audio_driver_t* FDriver = nullptr;
    std::unique_ptr<TPulseOutput> FPulse;
    std::unique_ptr<TJackOutput> FJack;
    std::atomic<const char*> FOutputName{""};
    std::atomic<int32_t> FOutputLatency{0};  // written by the output's thread
    std::atomic<bool> FShuttingDown{false};
    std::atomic<bool> FDeviceClock{false};
    std::atomic<bool> FSilentClock{false};
    // The settings of a chosen synthesizer in use; the first synthesizer's stay in FSettings,
    // which the sound device keeps.
    _fluid_hashtable_t* FChosenSettings = nullptr;
    std::vector<TPreset> FPinned;  // sorted; touched by the pinning thread while it runs

    std::thread FSilentThread;
    std::mutex FSilentLock;
    std::condition_variable FSilentWake;
    bool FSilentStop = false;

    // Held by live input while it sends to the synthesizer, and by Replace while it swaps it.
    mutable std::mutex FLiveLock;
    std::atomic<bool> FLiveReady{false};  // the synthesizer has its SoundFont
    TLivePresetGate FLiveGate;             // under FLiveLock
    std::condition_variable FLiveWaiting;  // a message waits in the gate, or the stop
    bool FLiveStop = false;                // under FLiveLock
    // Held by the live pinning thread from a pin to the send of its message, and by Replace:
    // the synthesizer stays the same meanwhile. Taken before FLiveLock.
    std::mutex FLivePinLock;
    // Started under FLiveLock by the first message that waits for a pin; joined by
    // BeginShutdown once FLiveStop keeps any more from starting it.
    std::thread FLivePinner;
};
