#pragma once

#include <cstdint>

// The skip keys' steps.
inline constexpr int32_t kSkipMs = 5000;
inline constexpr int32_t kLongSkipMs = 30000;

// Where a skip of DeltaMs from PositionMs lands: within the song (0 to its length) and down to
// whole 100 ms, the steps the note table's times come in.
int32_t SkipTarget(int32_t PositionMs, int32_t DeltaMs, int32_t LengthMs);
