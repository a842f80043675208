#pragma once

#include <cstdint>

inline constexpr int32_t kPictureOffsetLimitMs = 200;
inline constexpr int32_t kPictureOffsetStepMs = 10;

// The picture offset within -200 to +200 ms, in whole 10 ms steps (to the nearest).
int32_t ClampedPictureOffset(int32_t Ms);
