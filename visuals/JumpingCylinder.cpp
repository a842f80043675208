/*
 * Makes a cylinder per lane from lane 1 up, raises it on a note and lets it sink frame by frame.
 * The height Y carries the whole motion: PlayNote sets it, and AnimateFrame derives the radii and
 * the height of the cylinder from it before lowering it by 0.2. ReferencePitch sets the scale of
 * those sizes.
 */
#include "visuals/JumpingCylinder.h"

#include "scene/GLScene.h"
#include "visuals/CameraOrbit.h"
#include "visuals/Random.h"
#include "visuals/RandomColour.h"

void TJumpingCylinder::BuildScene() {
    Forget();
    for (int32_t L = 1; L < FSong.LaneCount; ++L) {
        TCylinder* C = FScene.DummyCube1.AddNewChild<TCylinder>();
        LaneCylinders[L] = C;
        // With five lanes, lane 1 stands at 4 / 4 - 1.5 = -0.5 and lane 4 at 2.5.
        C->Position.SetX(
            static_cast<float>(static_cast<long double>(4 * L) / (FSong.LaneCount - 1) - 1.5L));
        // The depth is drawn before the colour.
        C->Position.SetZ(static_cast<float>(Random(FRandom, 4) - 2));
        C->Position.SetY(0);
        C->SetTopRadius(0);
        C->SetBottomRadius(0);
        C->SetHeight(0);
        RandomColour(*C, FRandom);
        C->SetSlices(15);
        C->SetStacks(15);
    }
}

void TJumpingCylinder::PlayNote(const TNoteEntry& Entry) {
    if (!HasLaneObject(FSong, Entry.Lane)) return;
    TCylinder* C = LaneCylinders[Entry.Lane];
    if (!C) return;
    // The radii stay 0 until the next AnimateFrame sizes the cylinder from its new Y.
    C->SetTopRadius(0);
    C->SetBottomRadius(0);
    C->Position.SetY(static_cast<float>(static_cast<long double>(Entry.Pitch) / 40));
}

long double TJumpingCylinder::ReferencePitch(int32_t Lane) const {
    // LastNote is itself a valid index, while the table's size is not.
    const bool Valid =
        Lane <= FSong.LastNote && Lane < static_cast<int32_t>(FSong.NoteTable.size());
    const int32_t P = Valid ? FSong.NoteTable[Lane].Pitch : 0;
    return P != 0 ? P : kFallbackReferencePitch;
}

void TJumpingCylinder::CopyStateFrom(const TJumpingCylinder& From, const TObjectMap& Map) {
    for (size_t L = 0; L < LaneCylinders.size(); ++L)
        LaneCylinders[L] = Mapped(Map, From.LaneCylinders[L]);
}

void TJumpingCylinder::AnimateFrame() {
    OrbitCamera(FScene.GLCamera2, 2);
    for (int32_t L = 1; L < FSong.LaneCount && L < kLaneSlots; ++L) {
        TCylinder* C = LaneCylinders[L];
        if (!C) continue;
        // The single-precision Y against the full-precision -0.2: a Y of -0.2f lies below.
        const long double Y = C->Position.Y();
        if (Y < -0.2L) continue;
        const long double Scale = ReferencePitch(L) / 40;
        // A note of pitch 60 on a lane with reference pitch 60 starts at Y = 1.5 and Scale = 1.5,
        // so its first frame has radius 0.3 and height 0.2.
        const float Radius = static_cast<float>(0.3L * Y / Scale);
        C->SetTopRadius(Radius);
        C->SetBottomRadius(Radius);
        C->SetHeight(static_cast<float>(0.2L * Y / Scale));
        C->Position.SetY(static_cast<float>(Y - 0.2L));
    }
}
