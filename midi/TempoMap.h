#pragma once

#include <cstdint>

#include "midi/TimeDivision.h"

// Ticks to milliseconds of the music at the exact tempo (B = 60000000 / T beats per minute, T
// in microseconds per quarter), for a walk through the song in playing order: each tempo
// event is applied where the walk reaches it, and a tick is timed with the last one applied.
// 120 bpm holds until the first tempo event; a time code division times ticks in real time
// and ignores tempo events. Every step is one long double operation in the order written, so
// that a time at an exact half rounds the same way on every build.
class TTempoMap {
public:
    explicit TTempoMap(TTimeDivision Division) : FDivision(Division) { SetTempo(500000); }

    // The tempo from Tick on; UsPerQuarter is not 0. Exact, never rounded: a rounding at every
    // tempo event adds up over many of them and moves the pictures away from the sound.
    void Apply(uint32_t UsPerQuarter, int32_t Tick) {
        if (FDivision.IsTimeCode()) return;
        FOffsetMs = TimeMs(Tick);
        SetTempo(UsPerQuarter);
        FTempoTick = Tick;
    }

    long double TimeMs(int32_t Tick) const {
        return FOffsetMs + Ticks(Tick) / FTicksPerMinute * 60000;
    }

    // The tempo in force: where it starts, its time there, and its ticks per minute.
    int32_t TempoTick() const { return FTempoTick; }
    long double OffsetMs() const { return FOffsetMs; }
    long double TicksPerMinute() const { return FTicksPerMinute; }

private:
    long double Ticks(int32_t Tick) const {
        return static_cast<long double>(int64_t(Tick) - int64_t(FTempoTick));
    }
    void SetTempo(uint32_t UsPerQuarter) {
        FTicksPerMinute = FDivision.TicksPerMinute(UsPerQuarter);
    }

    const TTimeDivision FDivision;
    long double FTicksPerMinute = 0;
    long double FOffsetMs = 0;
    int32_t FTempoTick = 0;
};
