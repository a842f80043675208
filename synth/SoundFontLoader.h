#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

// Settings for a synthesizer of ours: sample rate, gain, samples loaded on demand.
_fluid_hashtable_t* NewSynthSettings(int SampleRate);

// Loads the SoundFont at Path into Synth, reading the file in slices so that the load stops
// soon after Cancel turns true; false when it failed or was abandoned.
bool LoadSoundFont(_fluid_synth_t* Synth, _fluid_hashtable_t* Settings, const std::string& Path,
                   const std::atomic<bool>& Cancel);

// How often SoundFont files were opened through our loader, by all threads and by the calling
// one: at a font's load, and whenever a preset's samples are read. Tells which thread reads.
uint64_t SoundFontOpens();
uint64_t SoundFontOpensOnThisThread();

// While it lives, the SoundFont reads this thread makes (a preset pin loads samples) stop soon
// after Cancel turns true.
class TLoadCancelScope {
public:
    explicit TLoadCancelScope(const std::atomic<bool>& Cancel);
    ~TLoadCancelScope();
    TLoadCancelScope(const TLoadCancelScope&) = delete;
    TLoadCancelScope& operator=(const TLoadCancelScope&) = delete;
};
