#pragma once

#include <cstdint>
#include <vector>

#include "midi/FillLaterAllocator.h"

// One sounding note of the song.
struct TNoteEntry {
    int32_t Pitch = 0;
    int32_t Velocity = 0;
    int32_t StartTime = 0;  // ms from the start of the song, a multiple of 100
    int32_t Lane = 0;       // channel + 1 for a one-track file, else the track index
};

// The song's notes in playing order. Growing it with resize() leaves the new entries to be
// written: every one of them must be filled before it is read.
using TNoteTable = std::vector<TNoteEntry, TFillLaterAllocator<TNoteEntry>>;
