/*
 * Interleaves stereo blocks for libebur128, which accumulates them across calls, and tracks the
 * sample peak alongside, so both results cover everything added so far.
 */
#include "loudness/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <new>

struct TLoudnessMeter::TState {
    ebur128_state* Meter;
};

TLoudnessMeter::TLoudnessMeter(int32_t SampleRate)
    : FState(new TState{ebur128_init(2, unsigned(SampleRate), EBUR128_MODE_I)}) {
    // The destructor does not run after this throw; FState still frees the holder.
    if (!FState->Meter) throw std::bad_alloc();
}

TLoudnessMeter::~TLoudnessMeter() {
    ebur128_destroy(&FState->Meter);
}

void TLoudnessMeter::Add(const float* Left, const float* Right, int32_t Frames) {
    FInterleaved.resize(size_t(std::max(Frames, 0)) * 2);
    for (int32_t I = 0; I < Frames; ++I) {
        FInterleaved[2 * size_t(I)] = Left[I];
        FInterleaved[2 * size_t(I) + 1] = Right[I];
        // With FPeak at 0.5, samples -0.8 and 0.3 raise it to 0.8.
        FPeak = std::max({FPeak, double(std::fabs(Left[I])), double(std::fabs(Right[I]))});
    }
    ebur128_add_frames_float(FState->Meter, FInterleaved.data(), FInterleaved.size() / 2);
}

double TLoudnessMeter::IntegratedLufs() const {
    double Lufs = -HUGE_VAL;
    if (ebur128_loudness_global(FState->Meter, &Lufs) != EBUR128_SUCCESS) return -HUGE_VAL;
    return Lufs;
}
