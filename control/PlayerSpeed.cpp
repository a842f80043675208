#include "control/PlayerSpeed.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<int32_t, 13> kSteps{25, 30, 40, 50, 60, 70, 80, 90, 100, 125, 150, 175, 200};
}

int32_t ClampedSpeed(int32_t Percent) {
    return std::clamp(Percent, kSlowestSpeed, kFastestSpeed);
}

int32_t SteppedSpeed(int32_t Percent, int Direction) {
    Percent = ClampedSpeed(Percent);
    if (Direction > 0) {
        const auto Next = std::upper_bound(kSteps.begin(), kSteps.end(), Percent);
        return Next == kSteps.end() ? kSteps.back() : *Next;
    }
    if (Direction < 0) {
        const auto Next = std::lower_bound(kSteps.begin(), kSteps.end(), Percent);
        return Next == kSteps.begin() ? kSteps.front() : *(Next - 1);
    }
    return Percent;
}

int32_t CatchUpGraceMs(int32_t Percent) {
    // Two ticks of song time (a tick of 100 ms moves the song on by Percent ms), in whole
    // steps of 100, and never less than at normal speed.
    return std::max(200, (2 * Percent + 99) / 100 * 100);
}

int32_t RoundingShiftMs(int32_t Percent) {
    return 50 - Percent / 2;
}
