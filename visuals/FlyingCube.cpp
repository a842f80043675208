#include "visuals/FlyingCube.h"

#include "scene/GLScene.h"
#include "visuals/CameraOrbit.h"
#include "visuals/RandomColour.h"

float TFlyingCube::CubeX(int32_t Lane, int32_t LaneCount) {
    // With fewer than two lanes there is nothing to spread: divide by 1 (lane 0 stays at 5.5).
    const int32_t Span = LaneCount > 1 ? LaneCount - 1 : 1;
    return static_cast<float>(5.5L - (static_cast<long double>(Lane) / Span) * 11);
}

float TFlyingCube::CubeZ(int32_t Pitch) {
    if (Pitch <= 31) return 7.0f;
    if (Pitch >= 96) return -7.0f;
    // The product is whole; only the division is in floating point.
    return static_cast<float>(static_cast<long double>((95 - Pitch) * 14) / 95 - 7);
}

void TFlyingCube::PlayNote(const TNoteEntry& Entry) {
    if (FlyingCubeCount == kCapacity) {
        // Full: the oldest cube leaves early so the newest note is always seen.
        FScene.DummyCube1.Free(Cube(0));
        FFirst = Slot(1);
        --FlyingCubeCount;
    }
    TCube* C = FScene.DummyCube1.AddNewChild<TCube>();
    FlyingCubes[Slot(FlyingCubeCount)] = C;
    C->Position.SetX(CubeX(Entry.Lane, FSong.LaneCount));
    C->Position.SetZ(CubeZ(Entry.Pitch));
    C->SetCubeWidth(0.58f);
    C->SetCubeHeight(0.3f);
    C->SetCubeDepth(0.58f);
    RandomColour(*C, FRandom);
    ++FlyingCubeCount;
}

void TFlyingCube::CopyStateFrom(const TFlyingCube& From, const TObjectMap& Map) {
    FFirst = From.FFirst;
    FlyingCubeCount = From.FlyingCubeCount;
    FlyingCubes.fill(nullptr);
    for (int32_t I = 0; I < FlyingCubeCount; ++I) FlyingCubes[Slot(I)] = Mapped(Map, From.Cube(I));
}

void TFlyingCube::AnimateFrame() {
    OrbitCamera(FScene.GLCamera1, 12);
    // One pass raises every cube once and closes the gaps of the freed ones in order.
    int32_t Kept = 0;
    for (int32_t I = 0; I < FlyingCubeCount; ++I) {
        TCube* C = Cube(I);
        const float Y = static_cast<float>(C->Position.Y() + 0.7L);
        C->Position.SetY(Y);
        if (Y > 10.5f) {
            FScene.DummyCube1.Free(C);
        } else {
            FlyingCubes[Slot(Kept++)] = C;
        }
    }
    FlyingCubeCount = Kept;
}
