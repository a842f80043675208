#pragma once

#include <algorithm>
#include <cmath>

// How far the time is from the last tick to the next, from the times of the ticks (in ms,
// passed in). A tick lasts 100 ms plus the handler's own time, so the length of the next one
// is taken from the ticks before it, never shorter than 100 ms: the motion then reaches its
// end at the next tick or just before, and waits there rather than run past it.
class TTickPhase {
public:
    static constexpr double kTickMs = 100;
    // The largest fraction short of the next tick.
    static constexpr double kBeforeNext = 0.999;

    void Tick(double NowMs) {
        if (FTicked) {
            const double Gap = NowMs - FLastMs;
            // A stall or a pause is not a tick's length: only gaps near one tick count.
            if (Gap >= kTickMs * 0.5 && Gap <= kTickMs * 2)
                FLengthMs = std::clamp(FLengthMs + (Gap - FLengthMs) / 4, kTickMs, kTickMs * 2);
        }
        FTicked = true;
        FLastMs = NowMs;
    }
    // No tick for a while (Play after Stop): the next gap measures nothing.
    void Restart() { FTicked = false; }

    // 0 at the last tick, rising evenly to kBeforeNext; 0 before any tick.
    double Fraction(double NowMs) const {
        if (!FTicked) return 0;
        const double F = (NowMs - FLastMs) / FLengthMs;
        return std::isfinite(F) ? std::clamp(F, 0.0, kBeforeNext) : 0.0;
    }
    double LengthMs() const { return FLengthMs; }

private:
    bool FTicked = false;
    double FLastMs = 0;
    double FLengthMs = kTickMs;
};
