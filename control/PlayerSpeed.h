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
// How far behind the frame clock's song time a note may start and still be shown: two ticks of
// song time, as at normal speed (200 ms), where a faster song moves further each tick.
int32_t CatchUpGraceMs(int32_t Percent);
// What the frame clock takes off the sequencer's position, in song time, before rounding it
// to its 100 ms steps, so that a note shows as much before its sound as after it on average:
// ticks come every Percent ms of song time, and the first to reach a note's step lies up to a
// tick after the position 50 ms before it. 0 at normal speed.
int32_t RoundingShiftMs(int32_t Percent);
