#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <vector>

#include "schedule/EventSchedule.h"
#include "synth/PresetPins.h"

// Live input's program changes, so that none loads samples on the MIDI thread: the synthesizer
// reads a preset's samples from the SoundFont when a channel first selects it, unless it is
// pinned. A program change whose preset live input has pinned goes to the synthesizer at once;
// any other waits, with every later message of its channel (in order), for the pinning thread
// to pin the preset and send them. Other channels play on meanwhile. Not thread-safe: the
// engine keeps it under its live lock.
class TLivePresetGate {
public:
    // Whether E may go to the synthesizer now; Selects is the preset it selects if it is a
    // program change (see SelectedPreset). Otherwise queue it.
    bool MayPass(const TScheduledEvent& E, TPreset Selects) const;
    void Queue(const TScheduledEvent& E);

    // The pinning thread's side: the oldest message waiting; then, once it is sent, Sent.
    bool Empty() const { return FWaiting.empty(); }
    const TScheduledEvent& Front() const { return FWaiting.front(); }
    void Sent();

    bool Pinned(TPreset Selects) const;
    // Selects is pinned now, through Kept (the preset the synthesizer falls back to, or
    // nothing when the SoundFont has none of them).
    void MarkPinned(TPreset Selects, const std::vector<TPreset>& Kept);
    // Whether live input keeps P pinned: a song's presets that are no longer wanted are
    // unpinned except these.
    bool Holds(TPreset P) const;
    // Another synthesizer took over: nothing is pinned in it yet.
    void ForgetPins();

private:
    static size_t Index(TPreset P);

    std::deque<TScheduledEvent> FWaiting;
    std::array<int, 16> FWaitingOnChannel{};
    std::bitset<129 * 128> FSelectable;  // the presets a program change may select at once
    std::bitset<129 * 128> FHeld;        // the presets pinned for them
};

bool IsProgramChange(const TScheduledEvent& E);
// The preset a program change selects on a channel whose bank is Bank: the drum channel
// (channel 10) always takes its program from bank 128.
TPreset SelectedPreset(const TScheduledEvent& ProgramChange, int Bank);
// What the synthesizer selects for Wanted when the SoundFont lacks it, in its order: drums
// fall back to program 0 of bank 128, other presets to bank 0 and then to program 0.
std::vector<TPreset> PresetFallbacks(TPreset Wanted);
