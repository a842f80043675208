#pragma once

#include <cstdint>
#include <functional>

#include "timeline/SongState.h"

class TMidiFile;

// Receives the progress bar position while the note table is built. Called only when the
// position to show differs from the one shown last.
using TBuildProgress = std::function<void(int32_t Position)>;

// The greatest AbsoluteTicks of the last event of each track; 0 without tracks.
int32_t SongEndTick(const TMidiFile& MidiFile);

// Fills Song.NoteTable, Song.LastNote and Song.LaneCount from the loaded file, writing
// MidiFile's Bpm at each tempo event. Throws ENoteTableError when the file gives no time
// (TicksPerQuarter 0).
void BuildNoteTable(TMidiFile& MidiFile, int32_t EndTick, TSongState& Song,
                    const TBuildProgress& Progress = {});

#include <stdexcept>

// The note table cannot be built (e.g. a file whose division gives no time).
class ENoteTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
