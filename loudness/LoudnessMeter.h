#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Integrated loudness (EBU R 128, in LUFS) and sample peak of stereo audio, measured by
// libebur128. Silence measures -infinity.
class TLoudnessMeter {
public:
    explicit TLoudnessMeter(int32_t SampleRate);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter&) = delete;
    TLoudnessMeter& operator=(const TLoudnessMeter&) = delete;

    void Add(const float* Left, const float* Right, int32_t Frames);
    double IntegratedLufs() const;
    // The largest absolute sample value seen, 1.0 being full scale.
    double SamplePeak() const { return FPeak; }

private:
    struct TState;  // libebur128's state, a typedef of an unnamed struct, cannot be declared here
    std::unique_ptr<TState> FState;
    std::vector<float> FInterleaved;
    double FPeak = 0;
};
