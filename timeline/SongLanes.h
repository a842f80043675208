#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "timeline/NoteEntry.h"

class TMidiFile;

// One lane of a song as the tracks panel lists it.
struct TLaneInfo {
    int32_t Lane = 0;           // as the note table numbers it
    std::string Name;           // the track's name (UTF-8), or "Channel N" in a one-track file
    std::string Instrument;     // General MIDI name of its first program; "Drums" on channel 10
    std::vector<int> Channels;  // 1-16, of its notes, in order
    int32_t Notes = 0;
    bool operator==(const TLaneInfo&) const = default;
};

// The lanes that have notes, in lane order. Table holds the song's notes (entries 0..LastNote).
std::vector<TLaneInfo> SongLanes(const TMidiFile& File, const TNoteTable& Table, int32_t LastNote);

class TLaneSwitches;

// The channels (0-15) whose sounding notes are to end when the switches go from Before to
// After: those of the lanes silenced by the change, unless a lane that sounds after it
// plays on them too.
std::array<bool, 16> ChannelsToRelease(const std::vector<TLaneInfo>& Lanes,
                                       const TLaneSwitches& Before, const TLaneSwitches& After);
