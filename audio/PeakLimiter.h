#pragma once

#include <cstdint>
#include <vector>

// A stereo look-ahead peak limiter with an input gain (the volume) in front of it. Every
// sample it puts out stays at or below the ceiling; below the ceiling the output is the input,
// times the gain, delayed by Latency() frames. Pure: no allocation or locking in Process.
class TPeakLimiter {
public:
    static constexpr double kCeilingDb = -1.0;
    static constexpr double kLookAheadMs = 3.0;
    static constexpr double kReleaseMs = 150.0;

    explicit TPeakLimiter(int32_t SampleRate);

    // Limits Frames frames in place. The two channels share one gain, so the stereo image
    // does not wander when one side peaks.
    void Process(float* Left, float* Right, int32_t Frames);
    // The linear gain applied before limiting. A change glides over a few milliseconds
    // instead of clicking.
    void SetGain(double Gain);
    double Gain() const { return FTargetGain; }
    // Bypassed, only the gain applies, without delay: for measuring the level before limiting.
    // Switching resets.
    void SetBypass(bool Bypass);
    // How many frames the output lags the input.
    int32_t Latency() const { return FBypass ? 0 : FDelay; }
    // Forgets all audio: the delay line goes silent and the gain reduction ends.
    void Reset();
    double Ceiling() const { return FCeiling; }

private:
    struct TMinEntry {
        int64_t Index;
        double Gain;
    };

    double NextGain(float L, float R);

    const double FCeiling;
    const int32_t FDelay;   // frames of look-ahead
    const int32_t FWindow;  // FDelay + 1: the frames a peak's gain reduction spans
    const double FRelease;  // share of the way back to unity gain recovered per frame
    const double FGlide;    // gain change per frame while the volume glides

    bool FBypass = false;
    double FTargetGain = 1.0;
    double FGain = 1.0;

    // Delay line of the input.
    std::vector<float> FDelayLeft, FDelayRight;
    int32_t FDelayAt = 0;

    // Sliding minimum of the gains each input frame needs (a monotone queue in a ring).
    std::vector<TMinEntry> FMin;
    int32_t FMinHead = 0, FMinSize = 0;
    int64_t FIndex = 0;

    // Released envelope, and its moving average over FWindow frames: the gain applied.
    double FEnvelope = 1.0;
    std::vector<double> FRecent;
    int32_t FRecentAt = 0;
    double FRecentSum = 0;
    int32_t FUnityRun = 0;  // frames since the envelope was last below unity
};
