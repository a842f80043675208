#pragma once

#include <array>
#include <cstdint>

#include "timeline/NoteEntry.h"
#include "timeline/SongState.h"
#include "visuals/Lanes.h"
#include "visuals/ObjectMap.h"
#include "visuals/Random.h"

class TGLScene;
class TSphere;

// Mode 3: one sphere per lane, starting on a ring and wandering over the floor inside a square
// of half-width 7; a note throws its sphere up to Pitch / 12, and it drops back in steps.
class TChaoticSphere {
public:
    // Lanes whose drift is drawn at every build; the others never move sideways.
    static constexpr int32_t kDriftLanes = 25;

    TChaoticSphere(TGLScene& Scene, const TSongState& Song, TRandomSource& Random = ProgramRandom())
        : FScene(Scene), FSong(Song), FRandom(Random) {}

    void BuildScene();
    void PlayNote(const TNoteEntry& Entry);
    void AnimateFrame();
    // Takes over From's tables, pointing at the copies Map gives of From's objects.
    void CopyStateFrom(const TChaoticSphere& From, const TObjectMap& Map);
    void Forget() { LaneSpheres.fill(nullptr); }

    TSphere* Sphere(int32_t Lane) const { return LaneSpheres[Lane]; }
    double DriftXOf(int32_t Lane) const { return DriftX[Lane]; }
    double DriftZOf(int32_t Lane) const { return DriftZ[Lane]; }
    // Sign from Random(6) (negative only for 0), then the size from Random(30).
    double DrawDrift();

private:
    TGLScene& FScene;
    const TSongState& FSong;
    TRandomSource& FRandom;
    std::array<TSphere*, kLaneSlots> LaneSpheres{};
    // Outlive the spheres; only the draws change them.
    std::array<double, kLaneSlots> DriftX{};
    std::array<double, kLaneSlots> DriftZ{};
};
