/*
 * Checks the blended scenes that TSmoothMotion gives between two song ticks against the scenes
 * real ticks make. TWorld drives one mode by hand: Tick plays the due notes and animates a frame,
 * and Predict then prepares the motion towards the following tick, so it is called anew after a
 * Tick. Describe turns scenes into text for comparison, while comparing addresses tells whether
 * SceneAt gave the live scene or a blend. The last cases check TTickPhase, which turns clock times
 * into the fraction of the way to the next tick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/GLScene.h"
#include "scene/SceneBlend.h"
#include "visuals/SmoothMotion.h"
#include "visuals/Visuals.h"

namespace {

// One mode playing a short song tick by tick, as the frame clock plays it.
struct TWorld {
    // The fixed seed makes two worlds of the same mode draw the same numbers, so a difference
    // between them comes only from what the test did to one of them.
    explicit TWorld(int32_t Mode) : Random(7), Modes(Scene, Song, Random) {
        Song.VisualMode = Mode;
        Song.LaneCount = 4;
        // Entries 1 to 3 also give the cylinders their reference pitches.
        for (int32_t T : {100, 200, 300, 400})
            for (int32_t Lane = 1; Lane < 4; ++Lane)
                Song.NoteTable.push_back({40 + 10 * Lane, 90, T, Lane});
        Song.LastNote = int32_t(Song.NoteTable.size()) - 1;
        Modes.EnterMode(Mode);
    }
    // One tick; Extra are further notes due in it.
    void Tick(const std::vector<TNoteEntry>& Extra = {}) {
        // The time moves first, so a table note sounds in the tick that arrives at its StartTime.
        // Extra notes are played whatever their StartTime says.
        Song.SongTime += 100;
        for (const TNoteEntry& E : Song.NoteTable)
            if (E.StartTime == Song.SongTime) Modes.PlayNote(Song.VisualMode, E);
        for (const TNoteEntry& E : Extra) Modes.PlayNote(Song.VisualMode, E);
        Modes.AnimateFrame(Song.VisualMode);
    }
    void Predict(TSmoothMotion& Smooth) {
        Smooth.AfterTick(Scene, Modes, Song, Song.SongTime + 100, true, Random);
    }

    // Modes is built from the three members above it, so it must stay declared after them.
    TRandomGenerator Random;
    TGLScene Scene;
    TSongState Song;
    TVisuals Modes;
};

// Everything a frame draws, as text: two scenes draw alike when these are equal.
std::string Describe(const TGLBaseSceneObject& O) {
    std::string S = std::to_string(int(O.Kind()));
    const auto& E = O.Material.FrontProperties.Emission;
    for (float V : {O.Position.X(), O.Position.Y(), O.Position.Z(), E.Red(), E.Green(), E.Blue()})
        S += " " + std::to_string(V);
    if (O.Kind() == TSceneObjectKind::Cube) {
        const auto& C = static_cast<const TCube&>(O);
        for (float V : {C.CubeWidth(), C.CubeHeight(), C.CubeDepth()}) S += " " + std::to_string(V);
    } else if (O.Kind() == TSceneObjectKind::Cylinder) {
        const auto& C = static_cast<const TCylinder&>(O);
        for (float V : {C.TopRadius(), C.BottomRadius(), C.Height()}) S += " " + std::to_string(V);
    } else {
        S += " " + std::to_string(static_cast<const TSphere&>(O).Radius());
    }
    return S;
}

// The order matters to callers: one line per child in child order, then exactly two lines, camera
// and light.
std::vector<std::string> Describe(const TGLScene& Scene) {
    std::vector<std::string> Lines;
    for (const auto& Child : Scene.DummyCube1.Children()) Lines.push_back(Describe(*Child));
    const TGLCamera& C = *Scene.ViewerCamera();
    Lines.push_back("camera " + std::to_string(C.Position.X()) + " " +
                    std::to_string(C.Position.Y()) + " " + std::to_string(C.Position.Z()));
    const auto& L = Scene.GLLightSource1.Position;
    Lines.push_back("light " + std::to_string(L.X()) + " " + std::to_string(L.Y()) + " " +
                    std::to_string(L.Z()));
    return Lines;
}

struct TModeCase {
    const char* Name;
    int32_t Mode;
    TNoteEntry Late;  // a note that a tick between the others brings
};

class SmoothMotion : public testing::TestWithParam<TModeCase> {};

TEST_P(SmoothMotion, StartsAtThisTickAndEndsAtTheNext) {
    TWorld W(GetParam().Mode);
    // Sixteen ticks: the first cubes fly out in the next one, trails decay.
    for (int I = 0; I < 15; ++I) W.Tick();
    TSmoothMotion Smooth;
    // Fifteen ticks are played by now; the sixteenth is the one predicted here and really played
    // further down.
    W.Predict(Smooth);
    EXPECT_EQ(&Smooth.SceneAt(W.Scene, 0), &W.Scene);

    TGLScene Now;
    CopySceneState(W.Scene, Now);
    // These pointers serve only as identities. The next tick may free some of the objects, so they
    // must not be dereferenced after it.
    std::vector<const TGLBaseSceneObject*> Before;
    for (const auto& Child : W.Scene.DummyCube1.Children()) Before.push_back(Child.get());
    EXPECT_EQ(Describe(Now), Describe(W.Scene));
    const TGLScene& Half = Smooth.SceneAt(W.Scene, 0.5);
    EXPECT_NE(Describe(Half), Describe(Now)) << "nothing moves between the ticks";

    // The blend at 1, against the real next tick: every object that tick keeps is where
    // that tick puts it, and the objects it frees are the only ones left over.
    TGLScene AtOne;
    CopySceneState(W.Scene, AtOne);
    TSmoothMotion Probe;
    W.Predict(Probe);
    const TGLScene& End = Probe.SceneAt(W.Scene, 1);
    W.Tick();
    std::vector<std::string> Kept;
    const std::vector<std::string> EndLines = Describe(End);
    for (size_t I = 0; I < Before.size(); ++I)
        for (const auto& Child : W.Scene.DummyCube1.Children())
            if (Child.get() == Before[I]) Kept.push_back(EndLines[I]);
    Kept.insert(Kept.end(), EndLines.end() - 2, EndLines.end());
    EXPECT_EQ(Kept, Describe(W.Scene));
    EXPECT_EQ(&Smooth.SceneAt(W.Scene, 0.5), &W.Scene) << "the next tick ends the motion";
}

// The late note is missing from the song's table, so the prediction cannot know of it. Up to the
// last moment before the tick, both worlds must show the same picture with no object added early;
// once the tick has played the note, they must differ.
TEST_P(SmoothMotion, ANoteShowsAtItsTickAndNotBefore) {
    TWorld With(GetParam().Mode), Without(GetParam().Mode);
    for (int I = 0; I < 6; ++I) {
        With.Tick();
        Without.Tick();
    }
    TSmoothMotion SmoothWith, SmoothWithout;
    With.Predict(SmoothWith);
    Without.Predict(SmoothWithout);
    const int32_t Objects = With.Scene.DummyCube1.Count();
    for (double F : {0.25, 0.5, TTickPhase::kBeforeNext}) {
        const TGLScene& A = SmoothWith.SceneAt(With.Scene, F);
        EXPECT_EQ(Describe(A), Describe(SmoothWithout.SceneAt(Without.Scene, F))) << F;
        EXPECT_EQ(A.DummyCube1.Count(), Objects) << F;
    }
    TNoteEntry Late = GetParam().Late;
    Late.StartTime = With.Song.SongTime + 100;
    With.Tick({Late});
    Without.Tick();
    EXPECT_NE(Describe(SmoothWith.SceneAt(With.Scene, 0)),
              Describe(SmoothWithout.SceneAt(Without.Scene, 0)));
}

// Smoothing must be a pure onlooker: the world that is predicted and blended after each tick has
// to stay equal to one that never is.
TEST_P(SmoothMotion, LeavesEveryTickAsTheModesMakeIt) {
    TWorld Smooth(GetParam().Mode), Classic(GetParam().Mode);
    TSmoothMotion Motion;
    for (int I = 0; I < 20; ++I) {
        Smooth.Tick();
        Classic.Tick();
        Smooth.Predict(Motion);
        Motion.SceneAt(Smooth.Scene, 0.5);
        ASSERT_EQ(Describe(Smooth.Scene), Describe(Classic.Scene)) << "tick " << I;
    }
    // Equal next numbers show that the predictions used up no draws of the live generator, even
    // where an extra draw would not have shown in the scene yet.
    EXPECT_EQ(Smooth.Random.Next64(), Classic.Random.Next64());
}

INSTANTIATE_TEST_SUITE_P(Modes, SmoothMotion,
                         testing::Values(TModeCase{"FlyingCube", 1, {60, 90, 0, 2}},
                                         TModeCase{"JumpingCylinder", 2, {70, 90, 0, 2}},
                                         TModeCase{"ChaoticSphere", 3, {70, 90, 0, 2}},
                                         TModeCase{"Flare", 4, {10, 120, 0, 2}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SmoothMotionCamera, AnOrbitingCameraKeepsItsDistanceBetweenTicks) {
    TWorld W(1);
    W.Tick();
    TSmoothMotion Smooth;
    W.Predict(Smooth);
    const TGLCamera& A = W.Scene.GLCamera1;
    const TGLCamera& Half = *Smooth.SceneAt(W.Scene, 0.5).ViewerCamera();
    // Blending the coordinates in a straight line would cut across the circle: halfway through a
    // turn of 0.1 radians the distance would shrink by the factor cos 0.05, about 0.99875.
    EXPECT_NEAR(std::hypot(Half.Position.X(), Half.Position.Z()),
                std::hypot(A.Position.X(), A.Position.Z()), 1e-5);
    const double Turn = std::atan2(A.Position.Z(), A.Position.X()) -
                        std::atan2(Half.Position.Z(), Half.Position.X());
    EXPECT_NEAR(Turn, 0.05, 1e-5);
}

TEST(SmoothMotionChange, AChangeOutsideATickShowsTheLiveSceneAtOnce) {
    TWorld W(3);
    W.Tick();
    TSmoothMotion Smooth;
    W.Predict(Smooth);
    // Without a blend on show beforehand, the check after the switch would prove nothing.
    ASSERT_NE(&Smooth.SceneAt(W.Scene, 0.5), &W.Scene);
    W.Modes.EnterMode(4);  // a View switch between two ticks
    EXPECT_EQ(&Smooth.SceneAt(W.Scene, 0.5), &W.Scene);
}

struct TPhaseCase {
    const char* Name;
    std::vector<double> Ticks;
    double Now;
    double Fraction;
};

class TickPhaseCases : public testing::TestWithParam<TPhaseCase> {};

TEST_P(TickPhaseCases, FractionOfTheWayToTheNextTick) {
    TTickPhase Phase;
    for (double T : GetParam().Ticks) Phase.Tick(T);
    EXPECT_NEAR(Phase.Fraction(GetParam().Now), GetParam().Fraction, 1e-9);
}

// With a tick length of 100, 50 after the tick gives 0.5, and 300 after it is held at kBeforeNext.
// A gap of 120 moves the length to 100 + 20 / 4 = 105, whose half is 52.5. Gaps of 60 or 1000
// leave it at 100.
INSTANTIATE_TEST_SUITE_P(
    Times, TickPhaseCases,
    testing::Values(TPhaseCase{"BeforeAnyTick", {}, 50, 0},
                    TPhaseCase{"HalfWayAfterTheFirst", {1000}, 1050, 0.5},
                    TPhaseCase{"WaitsShortOfALateTick", {1000}, 1300, TTickPhase::kBeforeNext},
                    TPhaseCase{"ClockBehindTheTick", {1000}, 990, 0},
                    // Ticks 120 ms apart: the length moves a quarter of the way per tick.
                    TPhaseCase{"LearnsSlowTicks", {0, 120}, 120 + 52.5, 0.5},
                    TPhaseCase{"NeverShorterThanATick", {0, 60, 120}, 170, 0.5},
                    TPhaseCase{"AStallIsNotALength", {0, 1000}, 1050, 0.5}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
