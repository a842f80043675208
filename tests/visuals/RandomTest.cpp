/*
 * Checks the random functions that the visuals draw from: repeatable sequences per seed, ranges,
 * rough uniformity, and the switch to a scripted source and back. The last test checks the order
 * in which a random colour takes its draws. The generator is shared state, so the tests that use
 * its values seed it first.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ScriptedRandom.h"
#include "scene/GLScene.h"
#include "visuals/Random.h"
#include "visuals/RandomColour.h"

TEST(Random, SameSeedGivesSameDrawsAndOtherSeedsDiffer) {
    auto Draw = [](uint64_t Seed) {
        RandSeed(Seed);
        std::vector<double> V;
        // Mixes integer and real draws, so the seed has to reproduce both kinds in one sequence.
        for (int I = 0; I < 50; ++I) V.push_back(I % 2 ? Random() : Random(1000));
        return V;
    };
    EXPECT_EQ(Draw(7), Draw(7));
    EXPECT_NE(Draw(7), Draw(8));
}

TEST(Random, IntegersCoverTheirRangeAndRealsStayBelowOne) {
    RandSeed(1);
    std::set<int32_t> Seen;
    for (int I = 0; I < 2000; ++I) {
        const int32_t V = Random(30);
        ASSERT_GE(V, 0);
        ASSERT_LT(V, 30);
        Seen.insert(V);
        const double R = Random();
        ASSERT_GE(R, 0.0);
        ASSERT_LT(R, 1.0);
    }
    EXPECT_EQ(Seen.size(), 30u);
    EXPECT_EQ(Random(1), 0);
    // An empty or negative range gives 0 instead of an error.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
}

TEST(Random, RoughlyUniform) {
    RandSeed(42);
    int Counts[6] = {};
    const int N = 60000;
    for (int I = 0; I < N; ++I) ++Counts[Random(6)];
    // Each count should be near 10000 with a standard deviation of about 91, so 500 is a wide
    // margin.
    for (int C : Counts) EXPECT_NEAR(C, N / 6, 500);
    double Sum = 0;
    for (int I = 0; I < N; ++I) Sum += Random();
    EXPECT_NEAR(Sum / N, 0.5, 0.01);
}

TEST(Random, ScriptedSourceReplacesTheGeneratorUntilGone) {
    {
        TScriptedRandom Script;
        Script.Push({3, 0.25});
        EXPECT_EQ(Random(4), 3);
        EXPECT_EQ(Random(), 0.25);
        EXPECT_EQ(Script.Log, (std::vector<std::string>{"I4", "R"}));
    }
    // The script's destructor has restored the generator by now, so seeding takes effect again.
    RandSeed(5);
    const double A = Random();
    RandSeed(5);
    EXPECT_EQ(Random(), A);
}

TEST(RandomColour, DrawsGreenThenRedThenBlue) {
    TGLScene Scene;
    TScriptedRandom Script;
    Script.Push({0.1, 0.2, 0.3});
    TCube* C = Scene.DummyCube1.AddNewChild<TCube>();
    RandomColour(*C);
    const TGLColor& E = C->Material.FrontProperties.Emission;
    EXPECT_FLOAT_EQ(E.Green(), 0.1f);
    EXPECT_FLOAT_EQ(E.Red(), 0.2f);
    EXPECT_FLOAT_EQ(E.Blue(), 0.3f);
    EXPECT_EQ(E.Alpha(), 1.0f);
    EXPECT_EQ(Script.Log.size(), 3u);
}
