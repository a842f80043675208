#include "control/PictureOffset.h"

#include <algorithm>
#include <cmath>

int32_t ClampedPictureOffset(int32_t Ms) {
    const int32_t Steps = int32_t(std::lround(double(Ms) / kPictureOffsetStepMs));
    return std::clamp(Steps * kPictureOffsetStepMs, -kPictureOffsetLimitMs, kPictureOffsetLimitMs);
}
