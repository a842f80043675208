#pragma once

#include <cstdint>
#include <memory>

// Where the program's random draws come from. The built-in generator serves the program;
// tests install their own source to script draws and check their order.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A whole number from 0 to Range - 1; Range is at least 1.
    virtual int32_t NextInt(int32_t Range) = 0;
    // A real in [0, 1).
    virtual double NextReal() = 0;
    // A source that draws from here on what this one would draw, leaving this one as it is;
    // null when it cannot (a scripted source).
    virtual std::unique_ptr<TRandomSource> Fork() const { return nullptr; }
};

// xoshiro256** with its state spread from one 64-bit seed by splitmix64: fast, small, and
// free of the low-bit weaknesses of linear congruential generators.
class TRandomGenerator : public TRandomSource {
public:
    explicit TRandomGenerator(uint64_t Seed = 0) { SetSeed(Seed); }
    void SetSeed(uint64_t Seed);
    uint64_t Next64();
    int32_t NextInt(int32_t Range) override;
    double NextReal() override;
    std::unique_ptr<TRandomSource> Fork() const override {
        return std::make_unique<TRandomGenerator>(*this);
    }

private:
    uint64_t FState[4];
};

// The program's generator as a source: it follows SetRandomSource. The modes draw from it
// unless they are given a source of their own (an export on another thread).
TRandomSource& ProgramRandom();
// Random(Range) and Random() below, drawn from Source.
int32_t Random(TRandomSource& Source, int32_t Range);
double Random(TRandomSource& Source);

// The one generator of the program (GUI thread only).
// Random(N): uniform whole number 0 to N - 1 (0 when N is below 1).
int32_t Random(int32_t Range);
// Random(): uniform real in [0, 1).
double Random();
// Seeds the built-in generator from the clock (once, at start-up).
void Randomize();
// Seeds the built-in generator with a fixed value (tests, tools).
void RandSeed(uint64_t Seed);
// Routes Random to Source until called again; nullptr restores the built-in generator.
void SetRandomSource(TRandomSource* Source);
