#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiEvent.h"

// The events of one track chunk in file order. Owns its events.
class TMidiTrack {
public:
    TMidiTrack();
    TMidiTrack(const TMidiTrack&) = delete;
    TMidiTrack& operator=(const TMidiTrack&) = delete;

    int32_t EventCount() const { return static_cast<int32_t>(Events.size()); }
    // Null when Index is outside 0..EventCount-1.
    PMidiEvent EventAt(int32_t Index) const;
    // Appends an event, sets its AbsoluteTicks and pairs a note end with its note-on.
    void AddEvent(std::unique_ptr<TMidiEvent> Event);

    std::string TrackName;
    std::string InstrumentName;
    int32_t TickTotal = 0;

private:
    std::vector<std::unique_ptr<TMidiEvent>> Events;
    // Per note-on status (16 channels) and key byte: index of the latest event with that status
    // and key, or -1. Gives the same match as walking back through the track, in constant time.
    // The key byte is not checked to be below 0x80, hence 256 slots per channel.
    std::array<int32_t, 16 * 256> LatestNoteOn;
};
