#pragma once

#include <cstdint>

// Playback speed in per cent of the song's tempo.
inline constexpr int32_t kSlowestSpeed = 25;
inline constexpr int32_t kFastestSpeed = 200;

// Speed kept within 25 to 200 %.
int32_t ClampedSpeed(int32_t Percent);
// The next step of Slower (Direction -1) or Faster (+1) from Percent: 10 % steps up to 100,
// 25 % above (fine steps where a piece is learnt), 25 % the slowest.
int32_t SteppedSpeed(int32_t Percent, int Direction);
// How far behind the frame clock's song time a note may start and still be shown: one tick of
// song time more than the one that brought it, at least the 200 ms it is at normal speed.
int32_t CatchUpGraceMs(int32_t Percent);
