#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "schedule/EventSchedule.h"
#include "synth/PresetPins.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// A synthesizer in use or retired, with its settings: freed when its last holder lets go, so a
// thread still loading presets into it after a SoundFont swap keeps it alive until it is done.
using TSynthRef = std::shared_ptr<_fluid_synth_t>;

// The FluidSynth synthesizer the song and live input play, the presets pinned in it for the
// song, and the change to a chosen SoundFont's synthesizer. One lock, held only to read or
// exchange the pointer and the pinned list: never across a FluidSynth call.
class TSynthHolder {
public:
    // Frees the synthesizer in use (nothing may render it any more), then the first settings.
    ~TSynthHolder();

    // The first synthesizer, without a SoundFont yet; false when FluidSynth cannot make one.
    bool Create(int32_t SampleRate);
    // The first synthesizer's settings, which a sound device opened on them keeps.
    _fluid_hashtable_t* FirstSettings() const { return FFirstSettings; }

    // The synthesizer in use, for the renderer under the player's song lock and for the GUI
    // thread; null before Create. Swap changes it only under the song lock.
    _fluid_synth_t* Synth() const { return FInUse; }
    // The synthesizer in use, kept alive for the caller, and how many swaps came before it.
    struct TCurrent {
        TSynthRef Synth;
        uint64_t Generation = 0;
    };
    TCurrent Current() const;

    // Pins Wanted in the synthesizer in use (see PresetPins.h); returns the presets pinned
    // before that are no longer wanted. Loads samples: never on the GUI or the audio thread.
    std::vector<TPreset> Pin(const std::vector<TPreset>& Wanted);
    void Unpin(const std::vector<TPreset>& Presets);

    // Puts Synth (its SoundFont loaded, Pinned pinned in it), with its Settings, in place of
    // the synthesizer in use. Both come from NewSynthSettings, at its gain: the old one's is not
    // read, since that waits on FluidSynth's lock, which a live load holds across its disk read.
    // The caller holds the song's lock, so that no block renders across the change. Returns
    // the previous one: the caller lets go of it outside that lock; whoever still loads into it
    // frees it when done.
    TSynthRef Swap(_fluid_synth_t* Synth, _fluid_hashtable_t* Settings, std::vector<TPreset> Pinned);

    void AllSoundsOff();
    int32_t SoundingVoices() const;

private:
    _fluid_hashtable_t* FFirstSettings = nullptr;
    std::atomic<_fluid_synth_t*> FInUse{nullptr};
    mutable std::mutex FLock;
    TSynthRef FCurrent;            // under FLock
    uint64_t FGeneration = 0;      // under FLock
    std::vector<TPreset> FPinned;  // under FLock; sorted
};
