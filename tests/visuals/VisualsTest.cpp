/*
 * Checks the object that owns the four visual modes and passes notes and frames to the one whose
 * scene is built. Entering a mode empties the anchor Scene.DummyCube1, builds the mode's objects
 * and sets camera and light. Calls for a mode that is not built must change nothing. The song
 * position lives in Song, apart from the modes, so it has to survive a switch. Counts of the
 * anchor's children serve as the main evidence of what was built, kept or removed.
 */
#include <gtest/gtest.h>

#include "ScriptedRandom.h"
#include "scene/GLScene.h"
#include "visuals/Random.h"
#include "visuals/Visuals.h"

namespace {

class VisualsTest : public testing::Test {
protected:
    VisualsTest() {
        // Lanes 1 to 3 get objects and lane 0 none. Each of the three has a note, and lane 1 has a
        // second one. No mode is entered here, so every test starts with nothing built.
        Song.LaneCount = 4;
        Song.NoteTable = {{60, 100, 0, 1}, {60, 100, 0, 2}, {60, 100, 0, 3}, {60, 100, 100, 1}};
        Song.LastNote = 3;
    }
    // Flattens the colour and depth of each object into four floats, so two builds can be compared
    // as plain vectors.
    std::vector<float> Colours() const {
        std::vector<float> V;
        for (const auto& C : Scene.DummyCube1.Children()) {
            const TGLColor& E = C->Material.FrontProperties.Emission;
            V.insert(V.end(), {E.Red(), E.Green(), E.Blue(), C->Position.Z()});
        }
        return V;
    }

    TGLScene Scene;
    TSongState Song;
    TVisuals Visuals{Scene, Song};
};

struct TModeCase {
    const char* Name;
    int32_t Mode;
    float LightX, LightY, LightZ;
    int Objects;  // with LaneCount 4
};

class EnterModeTest : public VisualsTest, public testing::WithParamInterface<TModeCase> {};

TEST_P(EnterModeTest, SetsCameraAndLightAndBuildsFromAnEmptyAnchor) {
    const TModeCase& M = GetParam();
    RandSeed(1);
    // Leaves a cube on the anchor first. If entering the next mode did not clear it, the object
    // count below would be one too high, also when mode 1 is entered again.
    Visuals.EnterMode(1);
    Visuals.PlayNote(1, {60, 100, 0, 1});
    Visuals.EnterMode(M.Mode);
    EXPECT_EQ(Scene.ViewerCamera(), &Visuals.ModeCamera(M.Mode));
    const TGLCoordinates& L = Scene.GLLightSource1.Position;
    EXPECT_EQ(L.X(), M.LightX);
    EXPECT_EQ(L.Y(), M.LightY);
    EXPECT_EQ(L.Z(), M.LightZ);
    EXPECT_EQ(Scene.DummyCube1.Count(), M.Objects);
    EXPECT_EQ(Visuals.BuiltMode(), M.Mode);
}

// Mode 1 starts empty because its cubes come only with notes. Modes 2 and 3 build one object for
// each of lanes 1 to 3, and mode 4 adds one more that does not depend on lanes.
INSTANTIATE_TEST_SUITE_P(Modes, EnterModeTest,
                         testing::Values(TModeCase{"FlyingCube", 1, 15, 24, 15, 0},
                                         TModeCase{"JumpingCylinder", 2, 15, 15, 15, 3},
                                         TModeCase{"ChaoticSphere", 3, 15, 15, 15, 3},
                                         TModeCase{"Flare", 4, -10, 9, 9, 4}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(VisualsTest, ModeCamerasAreTheStoredOnes) {
    EXPECT_EQ(&Visuals.ModeCamera(1), &Scene.GLCamera1);
    EXPECT_EQ(&Visuals.ModeCamera(2), &Scene.GLCamera2);
    EXPECT_EQ(&Visuals.ModeCamera(3), &Scene.GLCamera3);
    EXPECT_EQ(&Visuals.ModeCamera(4), &Scene.GLCamera4);
}

TEST_F(VisualsTest, EnteringTheActiveModeAgainRebuildsWithNewRandomValues) {
    RandSeed(11);
    // Mode 1 is left out because it builds nothing on entry, so both vectors would be empty and
    // equal. The generator is not seeded again between the two builds, so the second one continues
    // the sequence.
    for (int32_t Mode : {2, 3, 4}) {
        Visuals.EnterMode(Mode);
        const auto First = Colours();
        Visuals.EnterMode(Mode);
        EXPECT_NE(Colours(), First) << "mode " << Mode;
        EXPECT_EQ(Colours().size(), First.size());
    }
}

// An export draws its pictures on another thread, from a generator of its own.
TEST_F(VisualsTest, GivenAGeneratorEveryModeDrawsFromItAloneAndOneSeedGivesOneScene) {
    // Takes the place of the program's generator only to log draws; the empty log at the end
    // proves that none of the modes used it.
    TScriptedRandom Program;
    auto Play = [this](uint64_t Seed) {
        TGLScene OwnScene;
        TRandomGenerator Own(Seed);
        TVisuals OwnVisuals(OwnScene, Song, Own);
        std::vector<float> Drawn;
        for (int32_t Mode : {1, 2, 3, 4}) {
            OwnVisuals.EnterMode(Mode);
            for (const TNoteEntry& Note : Song.NoteTable) OwnVisuals.PlayNote(Mode, Note);
            // Thirty frames outlast the cubes of mode 1, which go at their sixteenth rise, so
            // Drawn holds objects of modes 2 to 4. Mode 1 still influences them through the draws
            // its notes took from Own.
            for (int Frame = 0; Frame < 30; ++Frame) OwnVisuals.AnimateFrame(Mode);
            for (const auto& C : OwnScene.DummyCube1.Children()) {
                const TGLColor& E = C->Material.FrontProperties.Emission;
                Drawn.insert(Drawn.end(), {E.Red(), E.Green(), E.Blue(), C->Position.X(),
                                           C->Position.Y(), C->Position.Z()});
            }
        }
        return Drawn;
    };
    EXPECT_EQ(Play(4), Play(4));
    EXPECT_NE(Play(4), Play(5));
    EXPECT_TRUE(Program.Log.empty()) << Program.Log.size() << " draws from the program's";
}

TEST_F(VisualsTest, SwitchDuringPlaybackKeepsTheTimelineAndSendsNotesToTheNewMode) {
    Visuals.EnterMode(1);
    Song.SongTime = 300;
    Song.NoteCursor = 2;
    Visuals.PlayNote(1, {60, 100, 300, 1});
    Visuals.AnimateFrame(1);
    Visuals.EnterMode(2);
    EXPECT_EQ(Song.SongTime, 300);
    EXPECT_EQ(Song.NoteCursor, 2);
    // The cubes were deleted with the old scene, so the list must be empty too, or it would point
    // to objects that no longer exist.
    EXPECT_EQ(Visuals.FlyingCube().Count(), 0);
    Visuals.PlayNote(2, {80, 100, 400, 1});
    // Pitch 80 jumps to 80 / 40 = 2.
    EXPECT_EQ(Visuals.JumpingCylinder().Cylinder(1)->Position.Y(), 2.0f);
    // A note for a mode whose scene is not built has nothing to play on.
    Visuals.PlayNote(1, {80, 100, 400, 1});
    Visuals.AnimateFrame(4);
    EXPECT_EQ(Scene.DummyCube1.Count(), 3);
}

TEST_F(VisualsTest, ClearedSceneIgnoresNotesAndFramesUntilAModeIsEntered) {
    Visuals.EnterMode(4);
    Song.SongTime = 100;
    Visuals.PlayNote(4, {60, 100, 100, 1});
    Visuals.ClearScene();
    EXPECT_EQ(Scene.DummyCube1.Count(), 0);
    EXPECT_EQ(Visuals.BuiltMode(), 0);
    // The mode must forget its pointer along with the object, since later calls could otherwise
    // reach a deleted one.
    EXPECT_EQ(Visuals.Flare().FlareCore(), nullptr);
    Song.SongTime = 200;
    Visuals.PlayNote(4, {60, 100, 200, 1});
    Visuals.AnimateFrame(4);
    EXPECT_EQ(Scene.DummyCube1.Count(), 0);
    // Clearing is not final: entering the mode again builds the full set of four.
    Visuals.EnterMode(4);
    EXPECT_EQ(Scene.DummyCube1.Count(), 4);
}

TEST_F(VisualsTest, ResetTimelineEmptiesTheCubeListAndFlareLanesButKeepsObjects) {
    Visuals.EnterMode(1);
    Visuals.PlayNote(1, {60, 100, 0, 1});
    Visuals.ResetTimeline();
    EXPECT_EQ(Visuals.FlyingCube().Count(), 0);
    // The cube stays visible in the scene although the mode no longer moves it.
    EXPECT_EQ(Scene.DummyCube1.Count(), 1);
    Visuals.EnterMode(4);
    Song.SongTime = 100;
    Visuals.PlayNote(4, {60, 100, 100, 2});
    Visuals.ResetTimeline();
    EXPECT_EQ(Visuals.Flare().Lane(2).TrailLength, 0);
    EXPECT_EQ(Visuals.Flare().Lane(2).LastTrigger, 0);
    // The 4 objects from entering the mode and the 13 that the note added all remain; only the
    // lane's trail length and trigger time go back to 0.
    EXPECT_EQ(Scene.DummyCube1.Count(), 4 + 13);
}

TEST_F(VisualsTest, UnknownModeNumbersDoNothing) {
    Visuals.EnterMode(2);
    TGLCamera* Camera = Scene.ViewerCamera();
    // Covers both sides of the valid range 1 to 4. Camera and cylinders must remain those of mode
    // 2.
    for (int32_t Mode : {0, 5, -1}) {
        Visuals.EnterMode(Mode);
        Visuals.PlayNote(Mode, {60, 100, 0, 1});
        Visuals.AnimateFrame(Mode);
    }
    EXPECT_EQ(Scene.ViewerCamera(), Camera);
    EXPECT_EQ(Scene.DummyCube1.Count(), 3);
}

TEST_F(VisualsTest, NoSongSwitchSetsCameraAndLightAndBuildsNoLaneObjects) {
    // Assigns into the same object that Visuals refers to, so the modes see an empty song without
    // being constructed again.
    Song = TSongState{};
    for (int32_t Mode : {2, 3}) {
        Visuals.EnterMode(Mode);
        EXPECT_EQ(Scene.DummyCube1.Count(), 0);
        // A frame must also cope with a mode that has no objects to move.
        Visuals.AnimateFrame(Mode);
    }
    Visuals.EnterMode(4);
    EXPECT_EQ(Scene.DummyCube1.Count(), 1);
    EXPECT_EQ(Scene.ViewerCamera(), &Scene.GLCamera4);
}

}  // namespace
