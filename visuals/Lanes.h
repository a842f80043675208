#pragma once

#include <cstdint>

#include "timeline/SongState.h"

// Room in every per-lane table for each lane a song can have: LaneCount is a byte, so lanes
// run from 0 to 254.
constexpr int32_t kLaneSlots = 256;

// True when Lane has a per-lane object slot in the current song (lanes 1 to LaneCount - 1).
inline bool HasLaneObject(const TSongState& Song, int32_t Lane) {
    return Lane >= 1 && Lane < Song.LaneCount && Lane < kLaneSlots;
}
