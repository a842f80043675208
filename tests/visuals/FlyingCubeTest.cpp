/*
 * Checks how a played note becomes a cube that rises frame by frame and then vanishes. Two
 * parameterised suites pin the static functions that turn pitch into depth and lane into X, and
 * the fixture drives one mode object through building, notes, frames and resets. Several tests
 * compare the mode's own list with the children of Scene.DummyCube1, because a reset empties the
 * first and leaves the second alone. Random draws come from a script, so no result depends on a
 * seed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptedRandom.h"
#include "scene/GLScene.h"
#include "visuals/FlyingCube.h"

namespace {

struct TZCase {
    const char* Name;
    int32_t Pitch;
    float Z;
};

class FlyingCubeZ : public testing::TestWithParam<TZCase> {};

TEST_P(FlyingCubeZ, PitchPlacesTheCubeInDepth) {
    EXPECT_FLOAT_EQ(TFlyingCube::CubeZ(GetParam().Pitch), GetParam().Z);
}

// From 32 to 95 the expected depth is (95 - Pitch) * 14 / 95 - 7, so pitch 60 gives 35 * 14 / 95 -
// 7, about -1.84. Below that range it is 7 and above it -7. The depth therefore jumps from 7 to
// about 2.28 between 31 and 32, while the formula reaches -7 at 95 without a step.
INSTANTIATE_TEST_SUITE_P(Edges, FlyingCubeZ,
                         testing::Values(TZCase{"LowEdge31", 31, 7.0f},
                                         TZCase{"Jump32", 32, 882.0f / 95 - 7},
                                         TZCase{"Middle60", 60, 490.0f / 95 - 7},
                                         TZCase{"Last95", 95, -7.0f},
                                         TZCase{"HighEdge96", 96, -7.0f}, TZCase{"Zero", 0, 7.0f},
                                         TZCase{"Top127", 127, -7.0f}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TXCase {
    const char* Name;
    int32_t Lane, LaneCount;
    float X;
};

class FlyingCubeX : public testing::TestWithParam<TXCase> {};

TEST_P(FlyingCubeX, LaneSpreadsAcrossX) {
    const float X = TFlyingCube::CubeX(GetParam().Lane, GetParam().LaneCount);
    EXPECT_TRUE(std::isfinite(X));
    EXPECT_FLOAT_EQ(X, GetParam().X);
}

// X falls evenly from 5.5 at lane 0 to -5.5 at the last lane: 5.5 - 11 * Lane / (LaneCount - 1).
// The last two cases would divide by 0 or by -1; their expected values are those of a divisor of
// 1.
INSTANTIATE_TEST_SUITE_P(Lanes, FlyingCubeX,
                         testing::Values(TXCase{"OnlyLaneOfTwo", 1, 2, -5.5f},
                                         TXCase{"LaneZero", 0, 2, 5.5f},
                                         TXCase{"FirstOfSeventeen", 1, 17, 5.5f - 11.0f / 16},
                                         TXCase{"LastOfSeventeen", 16, 17, -5.5f},
                                         TXCase{"OneLaneSongNoDivisionByZero", 0, 1, 5.5f},
                                         TXCase{"NoSongNoDivisionByZero", 1, 0, -5.5f}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Mode reads Song when a note is played, so LaneCount may be set after Mode is constructed. With 3
// lanes, the default lane 1 lands at X 0 and lane 2 at -5.5.
class FlyingCubeTest : public testing::Test {
protected:
    FlyingCubeTest() {
        Song.LaneCount = 3;
        Mode.BuildScene();
    }
    void Note(int32_t Pitch, int32_t Lane = 1) { Mode.PlayNote({Pitch, 100, 0, Lane}); }

    // Declared first so that it replaces the generator before Mode exists and is removed only
    // after Mode is gone.
    TScriptedRandom Script;
    TGLScene Scene;
    TSongState Song;
    TFlyingCube Mode{Scene, Song};
};

TEST_F(FlyingCubeTest, NoteCreatesAFlatColouredCubeAtTheFloor) {
    Script.Push({0.1, 0.2, 0.3});
    Note(60, 2);
    ASSERT_EQ(Mode.Count(), 1);
    TCube* C = Mode.Cube(0);
    EXPECT_EQ(Scene.DummyCube1.Children().at(0).get(), C);
    EXPECT_FLOAT_EQ(C->Position.X(), -5.5f);
    EXPECT_EQ(C->Position.Y(), 0.0f);
    EXPECT_FLOAT_EQ(C->Position.Z(), 490.0f / 95 - 7);
    EXPECT_EQ(C->CubeWidth(), 0.58f);
    EXPECT_EQ(C->CubeHeight(), 0.3f);
    EXPECT_EQ(C->CubeDepth(), 0.58f);
    EXPECT_EQ(C->Material.FrontProperties.Emission.Green(), 0.1f);
    EXPECT_EQ(C->Material.FrontProperties.Emission.Red(), 0.2f);
}

TEST_F(FlyingCubeTest, CubeLivesFifteenFramesAndGoesAtItsSixteenthRise) {
    Note(60);
    TCube* C = Mode.Cube(0);
    // Each frame adds 0.7 to Y in float arithmetic. Fifteen additions end just under 10.5, which
    // still counts as inside the limit; the sixteenth passes it. C must not be read after that,
    // since the cube has left the scene.
    for (int Frame = 1; Frame <= 15; ++Frame) Mode.AnimateFrame();
    ASSERT_EQ(Mode.Count(), 1);
    EXPECT_EQ(C->Position.Y(), 10.4999981f);
    EXPECT_LE(C->Position.Y(), 10.5f);
    Mode.AnimateFrame();
    EXPECT_EQ(Mode.Count(), 0);
    EXPECT_EQ(Scene.DummyCube1.Count(), 0);
}

TEST_F(FlyingCubeTest, RemovalKeepsTheOrderAndRaisesEveryCubeOnce) {
    Note(40);
    Note(41);
    // Eight frames age the first pair to half its life, so it expires while the second pair is
    // still rising.
    for (int I = 0; I < 8; ++I) Mode.AnimateFrame();
    Note(50);
    Note(51);
    for (int I = 0; I < 8; ++I) Mode.AnimateFrame();
    // The first two are gone together; the later two moved down with one rise each per frame.
    ASSERT_EQ(Mode.Count(), 2);
    EXPECT_FLOAT_EQ(Mode.Cube(0)->Position.Z(), TFlyingCube::CubeZ(50));
    EXPECT_FLOAT_EQ(Mode.Cube(1)->Position.Z(), TFlyingCube::CubeZ(51));
    EXPECT_NEAR(Mode.Cube(0)->Position.Y(), 8 * 0.7, 1e-5);
    EXPECT_EQ(Mode.Cube(0)->Position.Y(), Mode.Cube(1)->Position.Y());
    EXPECT_EQ(Scene.DummyCube1.Count(), 2);
}

TEST_F(FlyingCubeTest, CameraOrbitsAtHeightTwelveKeepingItsDistance) {
    Mode.AnimateFrame();
    const TGLCoordinates& P = Scene.GLCamera1.Position;
    EXPECT_EQ(P.Y(), 12.0f);
    EXPECT_FLOAT_EQ(P.X(), static_cast<float>(3 * std::cos(0.1)));
    EXPECT_FLOAT_EQ(P.Z(), static_cast<float>(-3 * std::sin(0.1)));
    // Together with the first frame this makes 63 steps of 0.1 radian, slightly more than a full
    // turn, so a drift in the radius would have shown. P is a reference and follows the camera.
    for (int I = 0; I < 62; ++I) Mode.AnimateFrame();
    EXPECT_NEAR(std::hypot(P.X(), P.Z()), 3.0, 1e-4);
}

TEST_F(FlyingCubeTest, FullListLetsTheOldestCubeLeaveEarly) {
    for (int32_t I = 0; I < TFlyingCube::kCapacity; ++I) Note(40);
    // Taken before the extra note, to prove that the cube behind the oldest one moves to the front
    // of the list.
    TCube* Second = Mode.Cube(1);
    Note(90);
    EXPECT_EQ(Mode.Count(), TFlyingCube::kCapacity);
    EXPECT_EQ(Scene.DummyCube1.Count(), TFlyingCube::kCapacity);
    EXPECT_EQ(Mode.Cube(0), Second);
    EXPECT_FLOAT_EQ(Mode.Cube(TFlyingCube::kCapacity - 1)->Position.Z(), TFlyingCube::CubeZ(90));
    for (int I = 0; I < 16; ++I) Mode.AnimateFrame();
    EXPECT_EQ(Mode.Count(), 0);
    EXPECT_EQ(Scene.DummyCube1.Count(), 0);
}

TEST_F(FlyingCubeTest, ResetFreezesCubesInPlaceAndStartsANewList) {
    Note(60);
    Mode.AnimateFrame();
    Mode.Reset();
    Mode.AnimateFrame();
    // The list no longer knows this cube, so it is fetched from the scene. Its Y is still 0.7, the
    // rise of the one frame before the reset.
    TCube* Frozen = static_cast<TCube*>(Scene.DummyCube1.Children().at(0).get());
    EXPECT_FLOAT_EQ(Frozen->Position.Y(), 0.7f);
    Note(70);
    EXPECT_EQ(Mode.Count(), 1);
    EXPECT_EQ(Scene.DummyCube1.Count(), 2);
}

}  // namespace
