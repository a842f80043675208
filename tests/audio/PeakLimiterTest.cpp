#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "audio/PeakLimiter.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct TStereo {
    std::vector<float> L, R;
};

TStereo Make(int32_t Frames, const std::function<double(int32_t, int)>& F) {
    TStereo S{std::vector<float>(size_t(Frames)), std::vector<float>(size_t(Frames))};
    for (int32_t I = 0; I < Frames; ++I) {
        S.L[size_t(I)] = float(F(I, 0));
        S.R[size_t(I)] = float(F(I, 1));
    }
    return S;
}

// Feeds the signal in blocks of the given sizes, repeated, as an audio driver would.
TStereo Feed(TPeakLimiter& Limiter, TStereo S, const std::vector<int32_t>& Blocks = {512}) {
    const int32_t Frames = int32_t(S.L.size());
    for (int32_t At = 0, B = 0; At < Frames; ++B) {
        const int32_t N = std::min(Blocks[size_t(B) % Blocks.size()], Frames - At);
        Limiter.Process(S.L.data() + At, S.R.data() + At, N);
        At += N;
    }
    return S;
}

float PeakOf(const TStereo& S, size_t From = 0, size_t To = SIZE_MAX) {
    float P = 0;
    for (size_t I = From; I < std::min(To, S.L.size()); ++I)
        P = std::max({P, std::fabs(S.L[I]), std::fabs(S.R[I])});
    return P;
}

double Noise(int32_t I, int Channel) {
    // Reproducible noise without a generator's state: a hash of the index.
    uint32_t X = uint32_t(I) * 2654435761u + uint32_t(Channel) * 40503u;
    X ^= X >> 15;
    X *= 2246822519u;
    X ^= X >> 13;
    return (X & 0xFFFF) / 32767.5 - 1.0;
}

TEST(PeakLimiterTest, BelowTheCeilingTheOutputIsTheInputDelayedExactly) {
    TPeakLimiter Limiter(kRate);
    const int32_t D = Limiter.Latency();
    EXPECT_EQ(D, 132);  // 3 ms at 44.1 kHz
    // Loud first (the limiter works), then a second of music just under the ceiling: once the
    // release is over, not one bit may differ.
    const int32_t Loud = kRate / 2, Frames = 4 * kRate;
    const TStereo In = Make(Frames, [&](int32_t I, int C) {
        return I < Loud ? 3 * Noise(I, C) : 0.89 * std::sin(2 * kPi * 440 * I / kRate + C);
    });
    const TStereo Out = Feed(Limiter, In, {1, 64, 333, 4096});
    size_t FirstExact = SIZE_MAX;
    for (size_t I = size_t(Loud); I + size_t(D) < In.L.size(); ++I) {
        const bool Same = Out.L[I + size_t(D)] == In.L[I] && Out.R[I + size_t(D)] == In.R[I];
        if (!Same) FirstExact = SIZE_MAX;
        else if (FirstExact == SIZE_MAX) FirstExact = I;
    }
    ASSERT_NE(FirstExact, SIZE_MAX);
    EXPECT_LT(double(FirstExact - size_t(Loud)) / kRate, 2.5);  // the release is long over
    EXPECT_LT(PeakOf(Out, 0, size_t(D)), 1e-30f);               // the delay line starts silent
}

struct TLoudCase {
    const char* Name;
    std::function<double(int32_t, int)> Signal;
    float MinPeak;  // what must be left of it: limiting, not muting
};

void PrintTo(const TLoudCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class PeakLimiterLoudTest : public testing::TestWithParam<TLoudCase> {};

TEST_P(PeakLimiterLoudTest, NoSampleGoesAboveTheCeiling) {
    TPeakLimiter Limiter(kRate);
    const TStereo Out = Feed(Limiter, Make(2 * kRate, GetParam().Signal), {64, 1000, 7});
    const float Ceiling = float(Limiter.Ceiling());
    EXPECT_NEAR(20 * std::log10(Ceiling), -1.0, 1e-6);
    EXPECT_LT(PeakOf(Out), Ceiling);  // limited by gain, not clipped flat at the ceiling
    EXPECT_GE(PeakOf(Out), GetParam().MinPeak * Ceiling);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, PeakLimiterLoudTest,
    testing::Values(
        TLoudCase{"FullScaleSquare", [](int32_t I, int) { return (I / 50) % 2 ? 1.0 : -1.0; }, 0.99f},
        TLoudCase{"SineTwelveDecibelsOver",
                  [](int32_t I, int) { return 4 * std::sin(2 * kPi * 100 * I / kRate); }, 0.95f},
        TLoudCase{"OneSampleSpikes", [](int32_t I, int) { return I % 5000 == 17 ? 8.0 : 0.1; },
                  0.95f},
        TLoudCase{"LoudNoise", [](int32_t I, int C) { return 6 * Noise(I, C); }, 0.9f},
        TLoudCase{"OnlyTheRightChannelPeaks",
                  [](int32_t I, int C) { return C ? 2 * std::sin(2 * kPi * 60 * I / kRate) : 0.3; },
                  0.95f},
        // Drum hits: a sharp attack over a quiet bed, four to the beat at 120 bpm.
        TLoudCase{"DrumHits",
                  [](int32_t I, int C) {
                      const int32_t T = I % (kRate / 4);
                      return 0.2 * Noise(I, C) + 3 * std::exp(-T / 800.0) * Noise(I + 7, C);
                  },
                  0.9f}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(PeakLimiterTest, TheResultDoesNotDependOnTheBlockSizes) {
    const TStereo In = Make(kRate, [](int32_t I, int C) { return 4 * Noise(I / 3, C); });
    TPeakLimiter Whole(kRate), Pieces(kRate);
    const TStereo A = Feed(Whole, In, {kRate});
    const TStereo B = Feed(Pieces, In, {1, 2, 63, 64, 65, 1000});
    EXPECT_EQ(A.L, B.L);
    EXPECT_EQ(A.R, B.R);
}

TEST(PeakLimiterTest, AGainChangesTheLevelByItsDecibelsAndGlidesThere) {
    TPeakLimiter Limiter(kRate);
    const auto Sine = [](int32_t I, int) { return 0.4 * std::sin(2 * kPi * 441 * I / kRate); };
    const TStereo Before = Feed(Limiter, Make(kRate / 2, Sine));
    Limiter.SetGain(std::pow(10.0, -6.0 / 20));
    const TStereo After = Feed(Limiter, Make(kRate / 2, Sine));
    const float Level = PeakOf(Before, size_t(kRate / 4));
    const float Lower = PeakOf(After, size_t(kRate / 4));
    EXPECT_NEAR(20 * std::log10(Lower / Level), -6.0, 1e-4);
    // No click: the first 100 frames after the change still move smoothly.
    for (size_t I = 1; I < 100; ++I)
        EXPECT_LT(std::fabs(After.L[I] - After.L[I - 1]), 0.03f) << I;

    // Gain up into the ceiling: limited, never over.
    Limiter.SetGain(std::pow(10.0, 12.0 / 20));
    const TStereo Up = Feed(Limiter, Make(kRate / 2, Sine));
    EXPECT_LE(PeakOf(Up), float(Limiter.Ceiling()));
    EXPECT_GT(PeakOf(Up, size_t(kRate / 4)), 0.95f * float(Limiter.Ceiling()));
}

TEST(PeakLimiterTest, ReductionStartsNoEarlierThanTheLookAheadAndReleasesSlowly) {
    TPeakLimiter Limiter(kRate);
    const int32_t D = Limiter.Latency();
    const int32_t Hit = kRate / 2;
    const TStereo In = Make(2 * kRate, [&](int32_t I, int) { return I == Hit ? 4.0 : 0.5; });
    const TStereo Out = Feed(Limiter, In);
    const size_t HeardHit = size_t(Hit + D);
    // Untouched until one look-ahead before the hit is heard.
    for (size_t I = size_t(D); I < HeardHit - size_t(D); ++I) ASSERT_EQ(Out.L[I], 0.5f) << I;
    EXPECT_LE(Out.L[HeardHit], float(Limiter.Ceiling()));
    // The bed comes back over tens of milliseconds, not at once (no pumping on every hit).
    const auto GainAfterMs = [&](int Ms) {
        return Out.L[HeardHit + size_t(Ms * kRate / 1000)] / 0.5f;
    };
    EXPECT_LT(GainAfterMs(5), 0.4f);
    EXPECT_GT(GainAfterMs(100), GainAfterMs(20));
    EXPECT_LT(GainAfterMs(100), 0.9f);
    EXPECT_GT(GainAfterMs(800), 0.99f);
}

TEST(PeakLimiterTest, ResetSilencesTheDelayLine) {
    TPeakLimiter Limiter(kRate);
    Feed(Limiter, Make(1000, [](int32_t, int) { return 3.0; }));
    Limiter.Reset();
    const TStereo Out = Feed(Limiter, Make(1000, [](int32_t, int) { return 0.25; }));
    EXPECT_EQ(Out.L[0], 0.0f);
    EXPECT_EQ(Out.L[size_t(Limiter.Latency())], 0.25f);
}

TEST(PeakLimiterTest, BypassedOnlyTheGainAppliesWithoutDelay) {
    TPeakLimiter Limiter(kRate);
    Limiter.SetGain(2.0);
    Limiter.SetBypass(true);
    EXPECT_EQ(Limiter.Latency(), 0);
    const TStereo Out = Feed(Limiter, Make(100, [](int32_t I, int) { return I * 0.1; }));
    EXPECT_EQ(Out.L[0], 0.0f);
    EXPECT_EQ(Out.L[99], float(9.9f * 2.0));  // far over the ceiling, untouched
}

}  // namespace
