/*
 * Checks how spheres, one per lane from lane 1 up, are placed, drift and bounce. The fixture
 * queues chosen values in Script before Build or AnimateFrame and then reads Script.Log to see
 * which draws were made and in what order. Build must come before a sphere is looked up or a note
 * is played. Notes set a sphere's height, and frames move it sideways and let it sink.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptedRandom.h"
#include "scene/GLScene.h"
#include "visuals/ChaoticSphere.h"

namespace {

class ChaoticSphereTest : public testing::Test {
protected:
    void Build(uint8_t LaneCount) {
        Song.LaneCount = LaneCount;
        Mode.BuildScene();
    }

    TScriptedRandom Script;
    TGLScene Scene;
    TSongState Song;
    TChaoticSphere Mode{Scene, Song};
};

TEST_F(ChaoticSphereTest, BuildDrawsTwentyFiveDriftPairsThenColoursPerLane) {
    // Lane 1: X sign from 0 (negative) size 29; Z sign 5 (positive) size 0.
    Script.Push({0, 29, 5, 0});
    Build(3);
    // 25 drift pairs take four draws each (sign and size for X, then for Z), and lanes 1 and 2
    // take three colour draws each: 106 in all.
    ASSERT_EQ(Script.Log.size(), 25u * 4 + 2 * 3);
    for (size_t I = 0; I < 100; I += 2) {
        EXPECT_EQ(Script.Log[I], "I6");
        EXPECT_EQ(Script.Log[I + 1], "I30");
    }
    EXPECT_EQ(Script.Log[100], "R");
    // The size is (draw + 10) / 40: 29 gives 39 / 40 = 0.975, made negative by the sign draw 0,
    // and 0 gives 10 / 40 = 0.25.
    EXPECT_EQ(Mode.DriftXOf(1), -0.975);
    EXPECT_EQ(Mode.DriftZOf(1), 0.25);
    EXPECT_EQ(Mode.DriftXOf(26), 0.0);
    TSphere* S = Mode.Sphere(1);
    EXPECT_EQ(S->Radius(), 0.6f);
    EXPECT_EQ(S->Slices(), 12);
    EXPECT_EQ(S->Stacks(), 12);
    // Lane 1 of 2 sits at a quarter-turn-ish angle of 3.14 on the ring.
    EXPECT_NEAR(S->Position.X(), (std::cos(3.14) + std::sin(3.14)) * 4.5, 1e-5);
    EXPECT_NEAR(S->Position.Z(), (std::cos(3.14) - std::sin(3.14)) * 4.5, 1e-5);
}

TEST_F(ChaoticSphereTest, SingleLaneStartsNearTheRingStart) {
    Build(2);
    // The tolerance admits an angle just short of a full turn: 6.28 gives X = 4.486 and Z = 4.514.
    EXPECT_NEAR(Mode.Sphere(1)->Position.X(), 4.5, 0.02);
    EXPECT_NEAR(Mode.Sphere(1)->Position.Z(), 4.5, 0.02);
    EXPECT_EQ(Mode.Sphere(1)->Position.Y(), 0.0f);
}

struct TRestCase {
    const char* Name;
    int32_t Pitch;
    float Thrown, Rest;
    int FramesToRest;
};

class SphereRest : public ChaoticSphereTest, public testing::WithParamInterface<TRestCase> {};

// Pitch 60 is thrown to 60 / 12 = 5 and reaches 0.5 after nine drops of 0.5. Pitch 64 ends at
// 5.333 - 4.5 = 0.833 and does not drop further, and pitch 6 starts at 0.5 and stays. The five
// extra frames prove that the rest height holds.
TEST_P(SphereRest, ThrownToPitchOverTwelveThenDropsByHalves) {
    Build(2);
    Mode.PlayNote({GetParam().Pitch, 100, 0, 1});
    TSphere* S = Mode.Sphere(1);
    EXPECT_FLOAT_EQ(S->Position.Y(), GetParam().Thrown);
    for (int I = 0; I < GetParam().FramesToRest; ++I) Mode.AnimateFrame();
    EXPECT_NEAR(S->Position.Y(), GetParam().Rest, 1e-5);
    for (int I = 0; I < 5; ++I) Mode.AnimateFrame();
    EXPECT_NEAR(S->Position.Y(), GetParam().Rest, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Pitches, SphereRest,
                         testing::Values(TRestCase{"Pitch60", 60, 5.0f, 0.5f, 9},
                                         TRestCase{"Pitch64", 64, 64.0f / 12, 0.8333333f, 9},
                                         TRestCase{"Pitch6StaysPut", 6, 0.5f, 0.5f, 0}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ChaoticSphereTest, StepOverTheEdgeIsTakenBackAndRedrawn) {
    Script.Push({1, 0, 1, 0});  // lane 1: both drifts +0.25
    Build(2);
    TSphere* S = Mode.Sphere(1);
    // One step of 0.25 would lead to 7.15, past the limit of 7. X must therefore stay at 6.9 for
    // this frame while Z moves on, and the new drift takes effect in the next one: 6.9 - 0.475 =
    // 6.425.
    S->Position.SetPoint(6.9f, 0, 0);
    Script.Log.clear();
    Script.Push({0, 9});  // new X drift: -(9 + 10) / 40
    Mode.AnimateFrame();
    EXPECT_NEAR(S->Position.X(), 6.9, 1e-5);
    EXPECT_NEAR(S->Position.Z(), 0.25, 1e-6);
    EXPECT_EQ(Script.Log, (std::vector<std::string>{"I6", "I30"}));
    EXPECT_EQ(Mode.DriftXOf(1), -0.475);
    Mode.AnimateFrame();
    EXPECT_NEAR(S->Position.X(), 6.425, 1e-5);
}

TEST_F(ChaoticSphereTest, BothAxesOverstepDrawXBeforeZ) {
    Script.Push({1, 0, 1, 0});
    Build(2);
    Mode.Sphere(1)->Position.SetPoint(6.9f, 0, -6.9f);
    Mode.Sphere(1)->Position.SetZ(6.9f);
    Script.Log.clear();
    // The two sizes differ, so drawing Z before X would swap the expected drifts.
    Script.Push({0, 1, 0, 2});
    Mode.AnimateFrame();
    EXPECT_EQ(Mode.DriftXOf(1), -11.0 / 40);
    EXPECT_EQ(Mode.DriftZOf(1), -12.0 / 40);
}

TEST_F(ChaoticSphereTest, LanesAboveTwentyFiveOnlyMoveUpAndDown) {
    RandSeed(3);
    Build(40);
    // Beyond the 25 drift pairs, so this sphere has no sideways motion.
    TSphere* S = Mode.Sphere(30);
    const float X = S->Position.X(), Z = S->Position.Z();
    Mode.PlayNote({60, 100, 0, 30});
    for (int I = 0; I < 50; ++I) Mode.AnimateFrame();
    EXPECT_EQ(S->Position.X(), X);
    EXPECT_EQ(S->Position.Z(), Z);
    EXPECT_FLOAT_EQ(S->Position.Y(), 0.5f);
    for (int32_t L = 1; L < 40; ++L) {
        EXPECT_LE(std::fabs(Mode.Sphere(L)->Position.X()), 7.0f);
        EXPECT_LE(std::fabs(Mode.Sphere(L)->Position.Z()), 7.0f);
    }
}

TEST_F(ChaoticSphereTest, NotesWithoutASphereAreIgnoredAndTheLaterNoteWins) {
    Build(3);
    const int Objects = Scene.DummyCube1.Count();
    // With a lane count of 3, spheres exist for lanes 1 and 2; these numbers lie just outside or
    // far from that range.
    for (int32_t Lane : {0, 3, 254, -2}) Mode.PlayNote({60, 100, 0, Lane});
    EXPECT_EQ(Scene.DummyCube1.Count(), Objects);
    EXPECT_EQ(Mode.Sphere(1)->Position.Y(), 0.0f);
    Mode.PlayNote({60, 100, 0, 2});
    // Lower than the note before it: the height becomes 24 / 12 = 2 and does not keep the larger
    // 5.
    Mode.PlayNote({24, 100, 0, 2});
    EXPECT_EQ(Mode.Sphere(2)->Position.Y(), 2.0f);
}

}  // namespace
