#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "timeline/NoteEntry.h"

// The song's shared state, owned by the main window and handed by reference to playback
// control, the frame clock and the visualisations. GUI thread only.
struct TSongState {
    TNoteTable NoteTable;  // valid entries 0..LastNote
    int32_t NoteCursor = 0;
    int32_t LastNote = 0;
    int32_t SongTime = 0;  // ms, a multiple of 100
    int32_t VisualMode = 1;
    uint8_t LaneCount = 0;
    bool FileLoaded = false;
    std::string SongTitle;
};
