// The limiter's cost for one second of stereo audio at 44.1 kHz, in the 512-frame blocks a
// sound card asks for: music below the ceiling (nothing to do but the delay) and music far
// over it (limiting all the time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/PeakLimiter.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;

void LimitOneSecond(benchmark::State& State, double Level) {
    std::vector<float> L(kRate), R(kRate), WorkL(kRate), WorkR(kRate);
    uint32_t Seed = 1;
    for (int32_t I = 0; I < kRate; ++I) {
        Seed = Seed * 1664525u + 1013904223u;
        const double Noise = (Seed >> 8) / double(1 << 24) * 2 - 1;
        L[size_t(I)] = float(Level * (0.7 * std::sin(I * 0.05) + 0.3 * Noise));
        R[size_t(I)] = float(Level * (0.7 * std::sin(I * 0.031) - 0.3 * Noise));
    }
    TPeakLimiter Limiter(kRate);
    for (auto _ : State) {
        WorkL = L;
        WorkR = R;
        for (int32_t At = 0; At < kRate; At += kBlock) {
            const int32_t N = std::min(kBlock, kRate - At);
            Limiter.Process(WorkL.data() + At, WorkR.data() + At, N);
        }
        benchmark::DoNotOptimize(WorkL.data());
        benchmark::DoNotOptimize(WorkR.data());
    }
    State.counters["audio_s_per_s"] = benchmark::Counter(
        double(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_LimiterBelowCeiling(benchmark::State& State) {
    LimitOneSecond(State, 0.5);
}
void BM_LimiterTwelveDbOver(benchmark::State& State) {
    LimitOneSecond(State, 4.0);
}
BENCHMARK(BM_LimiterBelowCeiling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LimiterTwelveDbOver)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
