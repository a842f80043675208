/*
 * Checks cylinders that stand one per lane, jump when a note arrives and then shrink while they
 * sink. The fixture builds a three-lane song whose note table supplies each lane's reference
 * pitch, and the tests then alternate PlayNote and AnimateFrame. The pitch of a note sets the
 * height of the jump, and its ratio to the reference pitch scales radius and height. Other tests
 * cover missing references, lanes that have no cylinder, and the path of the camera.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ScriptedRandom.h"
#include "scene/GLScene.h"
#include "visuals/JumpingCylinder.h"

namespace {

class JumpingCylinderTest : public testing::Test {
protected:
    // Lanes 1 and 2; reference pitches are those of entries 1 and 2.
    void Build(int32_t RefPitch1, int32_t RefPitch2 = 60) {
        // Lane 0 gets no cylinder, so three lanes give two. LastNote is the index of the last
        // valid entry, not the number of entries.
        Song.LaneCount = 3;
        Song.NoteTable = {{50, 100, 0, 1}, {RefPitch1, 100, 0, 1}, {RefPitch2, 100, 0, 2}};
        Song.LastNote = 2;
        Mode.BuildScene();
    }

    TScriptedRandom Script;
    TGLScene Scene;
    TSongState Song;
    TJumpingCylinder Mode{Scene, Song};
};

TEST_F(JumpingCylinderTest, BuildDrawsDepthBeforeColourPerLane) {
    // Per lane one integer below 4 becomes Z after subtracting 2, so 3 gives 1 and 0 gives -2.
    // Three reals for the colour follow, green first.
    Script.Push({3, 0.1, 0.2, 0.3, 0, 0.4, 0.5, 0.6});
    Build(60);
    EXPECT_EQ(Script.Log, (std::vector<std::string>{"I4", "R", "R", "R", "I4", "R", "R", "R"}));
    TCylinder* C1 = Mode.Cylinder(1);
    TCylinder* C2 = Mode.Cylinder(2);
    EXPECT_FLOAT_EQ(C1->Position.X(), 0.5f);
    EXPECT_FLOAT_EQ(C2->Position.X(), 2.5f);
    EXPECT_EQ(C1->Position.Z(), 1.0f);
    EXPECT_EQ(C2->Position.Z(), -2.0f);
    EXPECT_EQ(C1->Material.FrontProperties.Emission.Green(), 0.1f);
    EXPECT_EQ(C1->TopRadius(), 0.0f);
    EXPECT_EQ(C1->Height(), 0.0f);
    EXPECT_EQ(C1->Slices(), 15);
    EXPECT_EQ(C1->Stacks(), 15);
}

struct TSinkCase {
    const char* Name;
    int32_t ReferencePitch;
    float FirstRadius, FirstHeight;
};

// Takes the parameter interface instead of TestWithParam, which would bring in testing::Test a
// second time beside the fixture's.
class CylinderSink : public JumpingCylinderTest, public testing::WithParamInterface<TSinkCase> {};

TEST_P(CylinderSink, JumpsThenSinksAndRestsBelowTheFloor) {
    Build(GetParam().ReferencePitch);
    Mode.PlayNote({60, 100, 0, 1});
    TCylinder* C = Mode.Cylinder(1);
    // The jump height is Pitch / 40, so 60 gives 1.5. A frame sizes the cylinder from the Y it
    // finds and then lowers it by 0.2, which is why the first size belongs to 1.5 although Y
    // already reads 1.3.
    EXPECT_FLOAT_EQ(C->Position.Y(), 1.5f);
    Mode.AnimateFrame();
    EXPECT_FLOAT_EQ(C->TopRadius(), GetParam().FirstRadius);
    EXPECT_FLOAT_EQ(C->BottomRadius(), GetParam().FirstRadius);
    EXPECT_FLOAT_EQ(C->Height(), GetParam().FirstHeight);
    EXPECT_NEAR(C->Position.Y(), 1.3, 1e-6);
    // 1.5, 1.3 ... -0.1 are the active frames; after the last one Y is -0.3 and stays.
    int Frames = 1;
    // The threshold lies between the last active Y of -0.1 and the resting Y of -0.3, so rounding
    // cannot change the count. The limit of 20 stops the loop if the cylinder came to rest too
    // high.
    while (C->Position.Y() > -0.25f) {
        Mode.AnimateFrame();
        ++Frames;
        ASSERT_LT(Frames, 20);
    }
    EXPECT_EQ(Frames, 9);
    const float LastRadius = C->TopRadius();
    // Size is proportional to Y, so the frame that starts at -0.1 leaves a small negative radius:
    // 0.3 * -0.1 / 1.5 = -0.02 for reference 60.
    EXPECT_NEAR(LastRadius, GetParam().FirstRadius * -0.1 / 1.5, 1e-5);
    EXPECT_NEAR(C->Position.Y(), -0.3, 1e-5);
    Mode.AnimateFrame();
    EXPECT_NEAR(C->Position.Y(), -0.3, 1e-5);
    EXPECT_EQ(C->TopRadius(), LastRadius);
}

INSTANTIATE_TEST_SUITE_P(
    References, CylinderSink,
    testing::Values(TSinkCase{"SameAsNote60", 60, 0.3f, 0.2f},
                    TSinkCase{"HalfPitch30", 30, 0.6f, 0.4f},
                    // No usable reference: scaled as if it were 60, never a division by zero.
                    TSinkCase{"ZeroFallsBackTo60", 0, 0.3f, 0.2f}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(JumpingCylinderTest, LastActiveFrameOfSameReferenceFromMinusPointOne) {
    Build(60);
    Mode.PlayNote({60, 100, 0, 1});
    for (int I = 0; I < 9; ++I) Mode.AnimateFrame();
    EXPECT_NEAR(Mode.Cylinder(1)->TopRadius(), -0.02, 1e-6);
    EXPECT_NEAR(Mode.Cylinder(1)->Height(), -0.0133333, 1e-6);
}

TEST_F(JumpingCylinderTest, ReferenceBeyondLastNoteFallsBackAndStaysFinite) {
    Build(60, 60);
    Song.LastNote = 1;  // entry 2 holds no note of this song
    EXPECT_EQ(Mode.ReferencePitch(2), 60);
    // Leaves only entries 0 and 1, so the reference entry of lane 2 does not exist, although
    // LastNote now claims it does.
    Song.NoteTable.resize(2);
    Song.LastNote = 5;  // a table shorter than LastNote says is never read past its end
    EXPECT_EQ(Mode.ReferencePitch(2), 60);
    Mode.PlayNote({90, 100, 0, 2});
    Mode.AnimateFrame();
    // Pitch 90 against the fallback 60 gives 0.3 * 90 / 60 = 0.45.
    EXPECT_FLOAT_EQ(Mode.Cylinder(2)->TopRadius(), 0.45f);
}

TEST_F(JumpingCylinderTest, UnplayedCylinderSinksOnceAndRests) {
    Build(60);
    // An unplayed cylinder starts at Y 0, which is still active: it takes size 0 and sinks to
    // -0.2, where it rests.
    Mode.AnimateFrame();
    EXPECT_FLOAT_EQ(Mode.Cylinder(1)->Position.Y(), -0.2f);
    EXPECT_EQ(Mode.Cylinder(1)->TopRadius(), 0.0f);
    Mode.AnimateFrame();
    EXPECT_FLOAT_EQ(Mode.Cylinder(1)->Position.Y(), -0.2f);
}

TEST_F(JumpingCylinderTest, LaterNoteOfATickWinsAndLanesWithoutCylinderAreIgnored) {
    Build(60);
    // Brings both cylinders to -0.2, so that the last check can tell whether a stray lane lifted
    // cylinder 2.
    Mode.AnimateFrame();
    Mode.PlayNote({80, 100, 0, 1});
    Mode.PlayNote({40, 100, 0, 1});
    EXPECT_FLOAT_EQ(Mode.Cylinder(1)->Position.Y(), 1.0f);
    const int Objects = Scene.DummyCube1.Count();
    for (int32_t Lane : {0, 3, 200, -1}) Mode.PlayNote({80, 100, 0, Lane});
    EXPECT_EQ(Scene.DummyCube1.Count(), Objects);
    EXPECT_FLOAT_EQ(Mode.Cylinder(2)->Position.Y(), -0.2f);
}

TEST_F(JumpingCylinderTest, CameraCirclesAtHeightTwo) {
    Build(60);
    for (int I = 0; I < 10; ++I) Mode.AnimateFrame();
    const TGLCoordinates& P = Scene.GLCamera2.Position;
    EXPECT_EQ(P.Y(), 2.0f);
    EXPECT_NEAR(std::hypot(P.X(), P.Z()), 5.0, 1e-4);
    // Ten steps of 0.1 radian, with the angle measured from the Z axis towards X.
    EXPECT_NEAR(std::atan2(P.X(), P.Z()), 1.0, 1e-4);
}

TEST_F(JumpingCylinderTest, SingleLaneStandsAtTwoAndAHalf) {
    Song.LaneCount = 2;
    Mode.BuildScene();
    EXPECT_FLOAT_EQ(Mode.Cylinder(1)->Position.X(), 2.5f);
    Song.LaneCount = 1;
    // Removes the cylinder of the first build, so that the count reflects the second build alone.
    Scene.DummyCube1.DeleteChildren();
    Mode.BuildScene();
    EXPECT_EQ(Scene.DummyCube1.Count(), 0);
}

}  // namespace
