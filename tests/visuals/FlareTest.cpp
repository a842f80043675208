/*
 * Checks the trails of spheres that notes grow behind each lane's head and that frames shorten
 * again. A note's velocity and pitch give a target length through TrailTarget; PlayNote brings the
 * lane to that length, and AnimateFrame moves the spheres and takes two off per tick. Both depend
 * on Song.SongTime, so the tests set it before each step. The object count of the scene shows
 * whether spheres were really added or freed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptedRandom.h"
#include "scene/GLScene.h"
#include "visuals/Flare.h"

namespace {

struct TTargetCase {
    const char* Name;
    // The order here is velocity first, while a note lists pitch first; the test swaps them when
    // it builds the note.
    int32_t Velocity, Pitch, Target;
};

class FlareTarget : public testing::TestWithParam<TTargetCase> {};

TEST_P(FlareTarget, VelocityAgainstPitch) {
    EXPECT_EQ(TFlare::TrailTarget({GetParam().Pitch, GetParam().Velocity, 0, 1}),
              GetParam().Target);
}

// The target is (velocity - pitch + 127) * 20 / 254 in whole numbers: 100 and 60 give 3340 / 254 =
// 13. Results below 0 become 0, and 30 is the upper limit. In the last case the difference is
// 4000000000, which does not fit into 32 bits, so it needs a wider type.
INSTANTIATE_TEST_SUITE_P(
    Notes, FlareTarget,
    testing::Values(TTargetCase{"Velocity100Pitch60", 100, 60, 13},
                    TTargetCase{"Equal64", 64, 64, 10}, TTargetCase{"Quiet1High127", 1, 127, 0},
                    TTargetCase{"Loud127Low0", 127, 0, 20},
                    TTargetCase{"DamagedBelowZeroIsZero", 0, 255, 0},
                    TTargetCase{"DamagedHigh", 255, 0, 30},
                    TTargetCase{"DamagedHugeStaysInTable", 2000000000, -2000000000, 30}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The values agree with 1000 + time / 12, rounded: 200 / 12 = 16.67 gives 1017. The steps are
// therefore uneven, 8, 9 and 8.
TEST(FlarePhase, BaseAdvancesEightOrNineDegreesPerTick) {
    EXPECT_EQ(TFlare::PhaseBase(0), 1000);
    EXPECT_EQ(TFlare::PhaseBase(100), 1008);
    EXPECT_EQ(TFlare::PhaseBase(200), 1017);
    EXPECT_EQ(TFlare::PhaseBase(300), 1025);
}

class FlareTest : public testing::Test {
protected:
    void Build(uint8_t LaneCount) {
        Song.LaneCount = LaneCount;
        Mode.BuildScene();
    }
    // The time has to be set first, because AnimateFrame takes no argument and works from the
    // song's state.
    void Tick(int32_t Time) {
        Song.SongTime = Time;
        Mode.AnimateFrame();
    }
    int32_t Trail(int32_t L) const { return Mode.Lane(L).TrailLength; }

    TScriptedRandom Script;
    TGLScene Scene;
    TSongState Song;
    TFlare Mode{Scene, Song};
};

TEST_F(FlareTest, BuildMakesTheCoreAndHeadsColouredRedGreenBlue) {
    // The three draws become the red, green and blue of lane 1. Lane 0 is the core, whose fixed
    // colour uses no draw.
    Script.Push({0.1, 0.2, 0.3});
    Build(2);
    TSphere* Core = Mode.FlareCore();
    EXPECT_EQ(Core->Radius(), 1.5f);
    EXPECT_EQ(Core->Material.FrontProperties.Emission.Red(), 0.2f);
    EXPECT_EQ(Core->Material.FrontProperties.Emission.Green(), 0.5f);
    EXPECT_EQ(Core->Material.FrontProperties.Emission.Blue(), 0.8f);
    TSphere* Head = Mode.Slot(1, 0);
    EXPECT_EQ(Head->Radius(), 0.5f);
    EXPECT_EQ(Head->Slices(), 16);
    EXPECT_EQ(Head->Material.FrontProperties.Emission.Red(), 0.1f);
    EXPECT_EQ(Head->Material.FrontProperties.Emission.Green(), 0.2f);
    EXPECT_EQ(Head->Material.FrontProperties.Emission.Blue(), 0.3f);
    EXPECT_NEAR(Head->Position.X(), 7.875, 1e-3);
    EXPECT_NEAR(Head->Position.Y(), -3.591, 1e-3);
    EXPECT_EQ(Head->Position.Z(), 0.0f);
    EXPECT_EQ(Scene.DummyCube1.Count(), 2);
}

TEST_F(FlareTest, NoSongBuildsTheCoreAloneAndFramesDoNothing) {
    Build(0);
    EXPECT_EQ(Scene.DummyCube1.Count(), 1);
    Tick(100);
    EXPECT_TRUE(Script.Log.empty());
}

TEST_F(FlareTest, TrailRadiiAndTwoPerTickDecay) {
    Build(2);
    Song.SongTime = 100;
    Mode.PlayNote({60, 100, 100, 1});
    ASSERT_EQ(Trail(1), 13);
    // Radii fall evenly from the head's 0.5 to 0.2 at the last sphere: slot C of a trail of T has
    // 0.5 - 0.3 * C / T.
    EXPECT_FLOAT_EQ(Mode.Slot(1, 1)->Radius(), static_cast<float>(0.5 - 0.3 / 13));
    EXPECT_FLOAT_EQ(Mode.Slot(1, 13)->Radius(), 0.2f);
    EXPECT_EQ(Mode.Slot(1, 5)->Material.FrontProperties.Emission.Red(),
              Mode.Slot(1, 0)->Material.FrontProperties.Emission.Red());
    std::vector<int32_t> Seen;
    for (int32_t T = 100; Trail(1) > 0; T += 100) {
        Tick(T);
        Seen.push_back(Trail(1));
        EXPECT_EQ(Scene.DummyCube1.Count(), 2 + Trail(1));
    }
    // The last step goes from 1 to 0, not to -1. It still counts as a tick with a trail, hence
    // seven pulse draws after the three colour draws of the build.
    EXPECT_EQ(Seen, (std::vector<int32_t>{11, 9, 7, 5, 3, 1, 0}));
    // One pulse draw per lane with a trail, per tick.
    EXPECT_EQ(Script.Log.size(), 3u + 7u);
    EXPECT_FLOAT_EQ(Mode.FlareCore()->Radius(), 1.4f);
}

TEST_F(FlareTest, TrailFollowsTheHeadAlongTheCurve) {
    Build(3);
    Song.SongTime = 200;
    Mode.PlayNote({64, 64, 200, 2});
    // The trail of 10 loses two in this tick, so slot 8, checked below, is its last sphere.
    Tick(200);
    const long double Pi = 3.141592653589793238462643383279502884L;
    for (int32_t C : {0, 1, 8}) {
        // Neighbouring slots lie four degrees apart. Slot 8 is 32 degrees behind the head: 1017 -
        // 32 + 100 = 1085.
        const auto P = TFlare::CurvePoint(2, 3, (1017 - 4 * C + 100) * Pi / 180);
        EXPECT_FLOAT_EQ(Mode.Slot(2, C)->Position.X(), static_cast<float>(P.X));
        EXPECT_FLOAT_EQ(Mode.Slot(2, C)->Position.Y(), static_cast<float>(P.Y));
        EXPECT_FLOAT_EQ(Mode.Slot(2, C)->Position.Z(), static_cast<float>(P.Z));
    }
}

TEST_F(FlareTest, OneTrailChangePerLanePerTickAndNoneAtTimeZero) {
    Build(3);
    Mode.PlayNote({60, 100, 0, 1});
    EXPECT_EQ(Trail(1), 0);
    Song.SongTime = 100;
    Mode.PlayNote({64, 64, 100, 1});   // T = 10
    Mode.PlayNote({60, 100, 100, 1});  // T = 13, same tick: ignored
    Mode.PlayNote({60, 100, 100, 2});  // another lane counts
    EXPECT_EQ(Trail(1), 10);
    EXPECT_EQ(Trail(2), 13);
    EXPECT_EQ(Mode.Lane(1).LastTrigger, 100);
}

TEST_F(FlareTest, EqualTargetLeavesTheTriggerAlone) {
    Build(2);
    Song.SongTime = 100;
    Mode.PlayNote({64, 64, 100, 1});
    Tick(100);
    Tick(200);
    Tick(300);  // 10 -> 4
    ASSERT_EQ(Trail(1), 4);
    // The target is (4 - 127 + 127) * 20 / 254 = 0, a real change from 4, so this note sets the
    // trigger time. The next note also gives 0, which the trail already has, and so the trigger
    // stays at 400.
    Song.SongTime = 400;
    Mode.PlayNote({127, 4, 400, 1});  // T = 0: frees the whole trail
    EXPECT_EQ(Trail(1), 0);
    EXPECT_EQ(Scene.DummyCube1.Count(), 2);
    Song.SongTime = 500;
    Mode.PlayNote({127, 1, 500, 1});  // T = 0 again: nothing
    EXPECT_EQ(Mode.Lane(1).LastTrigger, 400);
}

TEST_F(FlareTest, GrowFromADecayedTrailRecomputesEveryRadius) {
    Build(2);
    Song.SongTime = 100;
    Mode.PlayNote({64, 64, 100, 1});
    Tick(100);
    Tick(200);
    Tick(300);
    ASSERT_EQ(Trail(1), 4);
    // Growing must keep the spheres that are already there: the same pointer is expected in slot 4
    // afterwards, with eight new ones behind it.
    TSphere* Kept = Mode.Slot(1, 4);
    Song.SongTime = 400;
    Mode.PlayNote({62, 100, 400, 1});  // (100 - 62 + 127) * 20 / 254 = 12
    ASSERT_EQ(Trail(1), 12);
    EXPECT_EQ(Mode.Slot(1, 4), Kept);
    // The radius follows the new length of 12: 0.5 - 0.1 = 0.4, where a trail of 10 gave 0.38.
    EXPECT_FLOAT_EQ(Kept->Radius(), static_cast<float>(0.5 - 4.0 / 12 * 0.3));
    EXPECT_FLOAT_EQ(Mode.Slot(1, 12)->Radius(), 0.2f);
    // A new sphere stays at the origin until the next frame places it.
    EXPECT_EQ(Mode.Slot(1, 5)->Position.X(), 0.0f);
    EXPECT_EQ(Scene.DummyCube1.Count(), 2 + 12);
}

// Lane 0 has the core as its head. Ten ticks neither shorten nor move its trail, and the core does
// not pulse because of it.
TEST_F(FlareTest, LaneZeroTrailSitsInsideTheCoreAndNeverDecays) {
    Build(3);
    Song.SongTime = 100;
    Mode.PlayNote({60, 100, 100, 0});
    ASSERT_EQ(Trail(0), 13);
    for (int32_t T = 100; T <= 1000; T += 100) Tick(T);
    EXPECT_EQ(Trail(0), 13);
    EXPECT_EQ(Mode.Slot(0, 13)->Position.X(), 0.0f);
    EXPECT_EQ(Mode.Slot(0, 1)->Material.FrontProperties.Emission.Blue(), 0.8f);
    EXPECT_EQ(Mode.FlareCore()->Radius(), 1.5f);
}

TEST_F(FlareTest, NotesOfLanesWithoutHeadAreIgnored) {
    Build(3);
    Song.SongTime = 100;
    for (int32_t Lane : {3, 100, 254, 255, 300, -1}) Mode.PlayNote({60, 100, 100, Lane});
    EXPECT_EQ(Scene.DummyCube1.Count(), 3);
}

TEST_F(FlareTest, ResetLanesLeavesTrailsFrozenAndLetsNewOnesGrow) {
    Build(2);
    Song.SongTime = 100;
    Mode.PlayNote({60, 100, 100, 1});
    // Sets the trail length to 0 without freeing the spheres. The 13 old ones stay in the scene
    // through the tick, and the next note adds its 10 to them.
    Mode.ResetLanes();
    EXPECT_EQ(Trail(1), 0);
    Tick(200);
    EXPECT_EQ(Scene.DummyCube1.Count(), 2 + 13);
    Mode.PlayNote({64, 64, 200, 1});
    EXPECT_EQ(Scene.DummyCube1.Count(), 2 + 13 + 10);
}

TEST_F(FlareTest, ManyLanesFitAndStayFinite) {
    RandSeed(9);
    // The largest count that fits into LaneCount: the core and 254 heads, with 254 as the highest
    // lane.
    Build(255);
    EXPECT_EQ(Scene.DummyCube1.Count(), 255);
    Song.SongTime = 100;
    Mode.PlayNote({0, 127, 100, 254});
    Tick(100);
    // Velocity 127 against pitch 0 gives a trail of 20, and the one tick took two off.
    EXPECT_EQ(Trail(254), 18);
    for (const auto& Child : Scene.DummyCube1.Children()) {
        EXPECT_TRUE(std::isfinite(Child->Position.X()));
        EXPECT_TRUE(std::isfinite(Child->Position.Y()));
    }
}

}  // namespace
