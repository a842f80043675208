#pragma once

#include <array>
#include <cstdint>

#include "timeline/NoteEntry.h"
#include "timeline/SongState.h"
#include "visuals/ObjectMap.h"
#include "visuals/Random.h"

class TGLScene;
class TCube;

// Mode 1: every note launches a small cube placed by lane (X) and pitch (Z); cubes rise and
// vanish above 10.5 while GLCamera1 circles the scene.
class TFlyingCube {
public:
    static constexpr int32_t kCapacity = 5002;

    TFlyingCube(TGLScene& Scene, const TSongState& Song, TRandomSource& Random = ProgramRandom())
        : FScene(Scene), FSong(Song), FRandom(Random) {}

    void BuildScene() { Reset(); }
    void PlayNote(const TNoteEntry& Entry);
    void AnimateFrame();
    // Takes over From's tables, pointing at the copies Map gives of From's objects.
    void CopyStateFrom(const TFlyingCube& From, const TObjectMap& Map);
    // Empties the list without freeing the cubes (end of song: they stay frozen on screen).
    void Reset() {
        FlyingCubeCount = 0;
        FFirst = 0;
    }
    // Forgets every cube after the anchor was cleared.
    void Forget() { Reset(); }

    int32_t Count() const { return FlyingCubeCount; }
    // The live cube at list index I (0 = oldest).
    TCube* Cube(int32_t I) const { return FlyingCubes[Slot(I)]; }

    static float CubeX(int32_t Lane, int32_t LaneCount);
    static float CubeZ(int32_t Pitch);

private:
    int32_t Slot(int32_t I) const { return (FFirst + I) % kCapacity; }

    TGLScene& FScene;
    const TSongState& FSong;
    TRandomSource& FRandom;
    // A ring over a fixed array: removing the oldest cubes costs nothing and order is kept.
    std::array<TCube*, kCapacity> FlyingCubes{};
    int32_t FFirst = 0;
    int32_t FlyingCubeCount = 0;
};
