#include "control/PictureOffset.h"

#include <algorithm>
#include <cmath>

int32_t ClampedPictureOffset(int32_t Ms) {
    const int32_t Within = std::clamp(Ms, -kPictureOffsetLimitMs, kPictureOffsetLimitMs);
    return int32_t(std::lround(double(Within) / kPictureOffsetStepMs)) * kPictureOffsetStepMs;
}
