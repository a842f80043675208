/*
 * Clamps in 64 bits, then truncates: 12345 plus 5000 in a long enough song gives 17300.
 */
#include "control/SkipTarget.h"

#include <algorithm>

int32_t SkipTarget(int32_t PositionMs, int32_t DeltaMs, int32_t LengthMs) {
    const int64_t Target = std::clamp<int64_t>(int64_t(PositionMs) + DeltaMs, 0,
                                               std::max<int32_t>(LengthMs, 0));
    return int32_t(Target / 100 * 100);
}
