#include "audio/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kGlideMs = 5.0;  // time constant of a volume change

double PerFrame(double Ms, int32_t SampleRate) {
    return 1.0 - std::exp(-1000.0 / (Ms * SampleRate));
}

}  // namespace

TPeakLimiter::TPeakLimiter(int32_t SampleRate)
    : FCeiling(std::pow(10.0, kCeilingDb / 20)),
      FDelay(std::max(1, int32_t(std::lround(kLookAheadMs * SampleRate / 1000)))),
      FWindow(FDelay + 1),
      FRelease(PerFrame(kReleaseMs, SampleRate)),
      FGlide(PerFrame(kGlideMs, SampleRate)),
      FDelayLeft(size_t(FDelay)),
      FDelayRight(size_t(FDelay)),
      FMin(size_t(FWindow)),
      FRecent(size_t(FWindow)) {
    Reset();
}

void TPeakLimiter::Reset() {
    std::fill(FDelayLeft.begin(), FDelayLeft.end(), 0.0f);
    std::fill(FDelayRight.begin(), FDelayRight.end(), 0.0f);
    FDelayAt = 0;
    FMinHead = FMinSize = 0;
    FIndex = 0;
    FEnvelope = 1.0;
    std::fill(FRecent.begin(), FRecent.end(), 1.0);
    FRecentAt = 0;
    FRecentSum = FWindow;
    FUnityRun = FWindow;
    FGain = FTargetGain;
}

void TPeakLimiter::SetBypass(bool Bypass) {
    FBypass = Bypass;
    Reset();
}

void TPeakLimiter::SetGain(double Gain) {
    FTargetGain = std::max(0.0, Gain);
}

double TPeakLimiter::NextGain(float L, float R) {
    const double Peak = std::max(std::fabs(double(L)), std::fabs(double(R)));
    // Aiming a hair under the ceiling leaves the clamp below nothing to do but rounding.
    const double Aim = FCeiling * (1 - 1e-6);
    const double Need = Peak > Aim ? Aim / Peak : 1.0;

    // The smallest need of the last FWindow frames, so a peak holds its reduction until it
    // has left the delay line.
    const int32_t Size = FWindow;
    while (FMinSize > 0 && FMin[size_t((FMinHead + FMinSize - 1) % Size)].Gain >= Need) --FMinSize;
    FMin[size_t((FMinHead + FMinSize) % Size)] = {FIndex, Need};
    ++FMinSize;
    if (FMin[size_t(FMinHead)].Index <= FIndex - FWindow) {
        FMinHead = (FMinHead + 1) % Size;
        --FMinSize;
    }
    const double Hold = FMin[size_t(FMinHead)].Gain;
    ++FIndex;

    // Falls at once to what the hold asks, recovers slowly so drums do not pump.
    FEnvelope = std::min(Hold, FEnvelope + (1.0 - FEnvelope) * FRelease);
    // Within a third of a 16-bit step of unity it is unity: exactly transparent again.
    if (Hold == 1.0 && 1.0 - FEnvelope < 1e-5) FEnvelope = 1.0;

    // The average over the window turns the fall into a ramp across the look-ahead that
    // reaches the peak's need exactly when the peak comes out of the delay line.
    FRecentSum += FEnvelope - FRecent[size_t(FRecentAt)];
    FRecent[size_t(FRecentAt)] = FEnvelope;
    FRecentAt = (FRecentAt + 1) % FWindow;
    FUnityRun = FEnvelope < 1.0 ? 0 : std::min(FUnityRun + 1, FWindow);
    if (FUnityRun == FWindow) {
        // Exactly transparent again, and no rounding left over in the running sum.
        FRecentSum = FWindow;
        return 1.0;
    }
    return std::min(1.0, FRecentSum / FWindow);
}

void TPeakLimiter::Process(float* Left, float* Right, int32_t Frames) {
    for (int32_t I = 0; I < Frames; ++I) {
        if (FGain != FTargetGain) {
            FGain += (FTargetGain - FGain) * FGlide;
            if (std::fabs(FTargetGain - FGain) <= 1e-7 * FTargetGain) FGain = FTargetGain;
        }
        const float InL = float(Left[I] * FGain);
        const float InR = float(Right[I] * FGain);
        if (FBypass) {
            Left[I] = InL;
            Right[I] = InR;
            continue;
        }
        const double Gain = NextGain(InL, InR);
        const float OutL = FDelayLeft[size_t(FDelayAt)];
        const float OutR = FDelayRight[size_t(FDelayAt)];
        FDelayLeft[size_t(FDelayAt)] = InL;
        FDelayRight[size_t(FDelayAt)] = InR;
        FDelayAt = (FDelayAt + 1) % FDelay;
        // The clamp would only catch rounding: the gain already keeps the output below it.
        const auto Limit = [this](double V) {
            return float(std::clamp(V, -FCeiling, FCeiling));
        };
        Left[I] = Limit(OutL * Gain);
        Right[I] = Limit(OutR * Gain);
    }
}
