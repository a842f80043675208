#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "schedule/EventSchedule.h"
#include "synth/LivePresetGate.h"
#include "synth/PresetPins.h"
#include "synth/SynthHolder.h"

// What live input does to a synthesizer; tests put in their own to hold a load or watch sends.
struct TLiveSynthCalls {
    std::function<std::vector<TPreset>(_fluid_synth_t*, const std::vector<TPreset>&)> Pin = PinInto;
    std::function<void(_fluid_synth_t*, const TScheduledEvent&)> Send;  // SendToSynth when empty
};

// Live MIDI input played beside the song on the holder's synthesizer in use: messages go out at
// once, except a program change to a preset not pinned yet, which waits with what follows it on
// its channel (LivePresetGate.h) for the loader thread to pin the preset. The loader keeps the
// synthesizer it loads into alive by itself: a SoundFont swap meanwhile never waits for it, and
// the message then waits for a pin in the synthesizer that took over.
class TLiveInput {
public:
    // Cancel cuts the loader's SoundFont reads short (the player's shutdown).
    TLiveInput(TSynthHolder& Holder, const std::atomic<bool>& Cancel, TLiveSynthCalls Calls = {});
    // Stops and joins the loader.
    ~TLiveInput();
    TLiveInput(const TLiveInput&) = delete;
    TLiveInput& operator=(const TLiveInput&) = delete;

    // From now on messages reach the synthesizer: its SoundFont is loaded.
    void Enable();
    // Messages are dropped from now on, and the loader thread is stopped and joined.
    void Stop();

    // Any thread; never reads the SoundFont, and does nothing before Enable.
    void PlayLive(const TScheduledEvent& E);
    // Leaves out of Released the presets live input keeps pinned in the synthesizer in use.
    void KeepHeld(std::vector<TPreset>& Released);
    // Whether the loader thread was ever started: only a program change that waits starts it.
    bool LoaderStarted() const;

private:
    void LoaderLoop();
    // With FLock held: the synthesizer in use; the pins belong to the one before after a swap.
    TSynthRef SyncLocked();
    void SendLocked(_fluid_synth_t* Synth, const TScheduledEvent& E) const;

    TSynthHolder& FHolder;
    const std::atomic<bool>& FCancel;
    const TLiveSynthCalls FCalls;

    mutable std::mutex FLock;
    bool FEnabled = false;         // under FLock
    bool FStop = false;            // under FLock
    TLivePresetGate FGate;         // under FLock
    uint64_t FGeneration = 0;      // under FLock: the holder's swap the gate's pins are from
    std::condition_variable FWaiting;  // a message waits in the gate, or the stop
    // Started under FLock by the first message that waits; joined by Stop.
    std::thread FLoader;
};
