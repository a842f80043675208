#pragma once

#include <span>
#include <utility>
#include <vector>

#include "schedule/EventSchedule.h"

struct _fluid_synth_t;

// Presets whose samples a synthesizer keeps loaded (its SoundFont loads samples on demand), so
// that no program change while rendering has to read the SoundFont on the audio thread.
using TPreset = std::pair<int, int>;  // bank, program

// The drum channel (channel 10), where the synthesizer plays the drum bank.
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

// What a reset selects: program 0, and the drum kit on channel 10. Every song wants them.
const std::vector<TPreset>& ResetPresets();

// Every preset Events can select, sorted.
std::vector<TPreset> WantedPresets(std::span<const TScheduledEvent> Events);

// Pins Wanted in Synth's SoundFont; returns those it has. Loads their samples: seconds for a
// big font, so never under the song's lock.
std::vector<TPreset> PinInto(_fluid_synth_t* Synth, const std::vector<TPreset>& Wanted);
void UnpinFrom(_fluid_synth_t* Synth, const std::vector<TPreset>& Presets);
