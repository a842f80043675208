#include "visuals/Random.h"

#include <chrono>

namespace {

uint64_t SplitMix64(uint64_t& X) {
    uint64_t Z = (X += 0x9E3779B97F4A7C15ull);
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return Z ^ (Z >> 31);
}

uint64_t Rotl(uint64_t X, int K) {
    return (X << K) | (X >> (64 - K));
}

TRandomGenerator& BuiltIn() {
    static TRandomGenerator Generator;
    return Generator;
}

TRandomSource* Current = nullptr;

TRandomSource& Source() {
    return Current ? *Current : BuiltIn();
}

}  // namespace

void TRandomGenerator::SetSeed(uint64_t Seed) {
    // splitmix64 never yields four zero words in a row, so the state is never all zero.
    for (uint64_t& S : FState) S = SplitMix64(Seed);
}

uint64_t TRandomGenerator::Next64() {
    const uint64_t Result = Rotl(FState[1] * 5, 7) * 9;
    const uint64_t T = FState[1] << 17;
    FState[2] ^= FState[0];
    FState[3] ^= FState[1];
    FState[1] ^= FState[2];
    FState[0] ^= FState[3];
    FState[2] ^= T;
    FState[3] = Rotl(FState[3], 45);
    return Result;
}

int32_t TRandomGenerator::NextInt(int32_t Range) {
    // Multiply-shift with rejection of the few values that would favour low results.
    const uint64_t N = static_cast<uint64_t>(Range);
    const uint64_t Threshold = (uint64_t{1} << 32) % N;
    for (;;) {
        const uint64_t Product = (Next64() >> 32) * N;
        if ((Product & 0xFFFFFFFFull) >= Threshold) return static_cast<int32_t>(Product >> 32);
    }
}

double TRandomGenerator::NextReal() {
    // The top 53 bits, so every value is an exact double below 1.
    return static_cast<double>(Next64() >> 11) * 0x1.0p-53;
}

// Forwards to whichever source Random(Range) and Random() use at the time of the draw.
class TProgramRandom : public TRandomSource {
public:
    int32_t NextInt(int32_t Range) override { return Source().NextInt(Range); }
    double NextReal() override { return Source().NextReal(); }
    std::unique_ptr<TRandomSource> Fork() const override { return Source().Fork(); }
};

TRandomSource& ProgramRandom() {
    static TProgramRandom Program;
    return Program;
}

int32_t Random(TRandomSource& From, int32_t Range) {
    return Range < 1 ? 0 : From.NextInt(Range);
}

double Random(TRandomSource& From) {
    return From.NextReal();
}

int32_t Random(int32_t Range) {
    return Random(Source(), Range);
}

double Random() {
    return Random(Source());
}

void Randomize() {
    const auto Now = std::chrono::system_clock::now().time_since_epoch().count();
    const auto Tick = std::chrono::steady_clock::now().time_since_epoch().count();
    BuiltIn().SetSeed(static_cast<uint64_t>(Now) ^ (static_cast<uint64_t>(Tick) << 1));
}

void RandSeed(uint64_t Seed) {
    BuiltIn().SetSeed(Seed);
}

void SetRandomSource(TRandomSource* Source) {
    Current = Source;
}
