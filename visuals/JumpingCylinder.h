#pragma once

#include <array>
#include <cstdint>

#include "timeline/NoteEntry.h"
#include "timeline/SongState.h"
#include "visuals/Lanes.h"
#include "visuals/ObjectMap.h"
#include "visuals/Random.h"

class TGLScene;
class TCylinder;

// Mode 2: one cylinder per lane in a row; a note makes it jump to Pitch / 40, from where it
// sinks and shrinks until it rests just under the floor. GLCamera2 circles the row.
class TJumpingCylinder {
public:
    TJumpingCylinder(TGLScene& Scene, const TSongState& Song,
                     TRandomSource& Random = ProgramRandom())
        : FScene(Scene), FSong(Song), FRandom(Random) {}

    void BuildScene();
    void PlayNote(const TNoteEntry& Entry);
    void AnimateFrame();
    // Takes over From's tables, pointing at the copies Map gives of From's objects.
    void CopyStateFrom(const TJumpingCylinder& From, const TObjectMap& Map);
    void Forget() { LaneCylinders.fill(nullptr); }

    TCylinder* Cylinder(int32_t Lane) const { return LaneCylinders[Lane]; }
    // The pitch that scales lane Lane: that of NoteTable entry number Lane.
    long double ReferencePitch(int32_t Lane) const;

    // Used when the reference entry is missing or has pitch 0, which would divide by zero.
    static constexpr int32_t kFallbackReferencePitch = 60;

private:
    TGLScene& FScene;
    const TSongState& FSong;
    TRandomSource& FRandom;
    std::array<TCylinder*, kLaneSlots> LaneCylinders{};
};
