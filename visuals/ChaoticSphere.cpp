/*
 * Gives each lane from 1 up a sphere, lifts it when a note plays and moves it one step per frame.
 * BuildScene fills the lane table that PlayNote and AnimateFrame look up, and both skip a lane
 * whose entry is null. PlayNote sets only the height, while AnimateFrame adds the lane's drift to
 * X and Z and lowers the sphere.
 */
#include "visuals/ChaoticSphere.h"

#include <cmath>

#include "scene/GLScene.h"
#include "visuals/Random.h"
#include "visuals/RandomColour.h"

double TChaoticSphere::DrawDrift() {
    const int32_t Sign = Random(FRandom, 6) == 0 ? -1 : 1;
    // Sizes run from 10 to 39, so a step is 0.25 to 0.975 long: a draw of 14 gives 24 / 40 = 0.6.
    const int32_t Size = Random(FRandom, 30) + 10;
    return static_cast<double>(static_cast<long double>(Sign * Size) / 40);
}

void TChaoticSphere::BuildScene() {
    Forget();
    // All lanes draw here whatever LaneCount is, so the colours below start at the same point of a
    // seed's sequence.
    for (int32_t L = 1; L <= kDriftLanes; ++L) {
        DriftX[L] = DrawDrift();
        DriftZ[L] = DrawDrift();
    }
    for (int32_t L = 1; L < FSong.LaneCount; ++L) {
        TSphere* S = FScene.DummyCube1.AddNewChild<TSphere>();
        LaneSpheres[L] = S;
        // The loop runs only with LaneCount above 1, so the divisor is at least 1. The ring's
        // radius is 4.5 times the root of 2, about 6.36, which lies inside the square.
        const long double A = static_cast<long double>(L) / (FSong.LaneCount - 1) * 6.28L;
        const long double C = std::cos(A), Sn = std::sin(A);
        S->Position.SetX(static_cast<float>((C + Sn) * 4.5L));
        S->Position.SetZ(static_cast<float>((C - Sn) * 4.5L));
        S->Position.SetY(0);
        S->SetRadius(0.6f);
        S->SetSlices(12);
        S->SetStacks(12);
        RandomColour(*S, FRandom);
    }
}

void TChaoticSphere::PlayNote(const TNoteEntry& Entry) {
    if (!HasLaneObject(FSong, Entry.Lane)) return;
    if (TSphere* S = LaneSpheres[Entry.Lane])
        S->Position.SetY(static_cast<float>(static_cast<long double>(Entry.Pitch) / 12));
}

void TChaoticSphere::CopyStateFrom(const TChaoticSphere& From, const TObjectMap& Map) {
    for (size_t L = 0; L < LaneSpheres.size(); ++L)
        LaneSpheres[L] = Mapped(Map, From.LaneSpheres[L]);
    DriftX = From.DriftX;
    DriftZ = From.DriftZ;
}

void TChaoticSphere::AnimateFrame() {
    for (int32_t L = 1; L < FSong.LaneCount && L < kLaneSlots; ++L) {
        TSphere* S = LaneSpheres[L];
        if (!S) continue;
        float X = static_cast<float>(S->Position.X() + static_cast<long double>(DriftX[L]));
        float Z = static_cast<float>(S->Position.Z() + static_cast<long double>(DriftZ[L]));
        // A step that leaves the square is taken back; the new step counts from the next frame.
        if (std::fabs(X) > 7) {
            // The old drift must be subtracted before the draw replaces it.
            X = static_cast<float>(X - static_cast<long double>(DriftX[L]));
            DriftX[L] = DrawDrift();
        }
        if (std::fabs(Z) > 7) {
            Z = static_cast<float>(Z - static_cast<long double>(DriftZ[L]));
            DriftZ[L] = DrawDrift();
        }
        S->Position.SetX(X);
        S->Position.SetZ(Z);
        const float Y = S->Position.Y();
        // Pitch 60 starts at 5 and sinks by 0.5 a frame until it rests at 0.5.
        if (Y >= 1) S->Position.SetY(static_cast<float>(Y - 0.5L));
    }
}
