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

struct TFlareLane {
    int32_t LastTrigger = 0;  // SongTime of the lane's last trail change
    int32_t TrailLength = 0;
};

// Mode 4: a blue core with one head per lane circling it on the lane's curve; a note gives the
// head a trail whose length grows with velocity and shrinks with pitch, losing two spheres per
// tick while the core pulses.
class TFlare {
public:
    // Notes of a sound file give at most 20; a damaged file's bytes up to 30.
    static constexpr int32_t kMaxTrail = 30;

    TFlare(TGLScene& Scene, const TSongState& Song, TRandomSource& Random = ProgramRandom())
        : FScene(Scene), FSong(Song), FRandom(Random) {}

    void BuildScene();
    void PlayNote(const TNoteEntry& Entry);
    void AnimateFrame();
    // Takes over From's tables, pointing at the copies Map gives of From's objects.
    void CopyStateFrom(const TFlare& From, const TObjectMap& Map);
    // Zeroes every lane record; the spheres stay where they are.
    void ResetLanes() { FlareLanes.fill(TFlareLane{}); }
    void Forget();

    const TFlareLane& Lane(int32_t L) const { return FlareLanes[L]; }
    TSphere* Slot(int32_t L, int32_t C) const { return FlareSpheres[L][C]; }
    TSphere* FlareCore() const { return FlareSpheres[0][0]; }

    // (Velocity - Pitch + 127) * 20 div 254, kept within 0 to kMaxTrail.
    static int32_t TrailTarget(const TNoteEntry& Entry);
    // The point of lane L's curve at phase P (radians), for LaneCount lanes.
    struct TPoint {
        long double X, Y, Z;
    };
    static TPoint CurvePoint(int32_t L, int32_t LaneCount, long double P);
    // The movement pass's b for a song time.
    static int64_t PhaseBase(int32_t SongTime);

private:
    TGLScene& FScene;
    const TSongState& FSong;
    TRandomSource& FRandom;
    std::array<TFlareLane, kLaneSlots> FlareLanes{};
    // Slot 0 of lane 0 is the core, slot 0 of the other lanes their head, then the trail.
    std::array<std::array<TSphere*, kMaxTrail + 1>, kLaneSlots> FlareSpheres{};
};
