#pragma once

#include <cstdint>

#include "scene/GLScene.h"
#include "visuals/TickAhead.h"
#include "visuals/TickPhase.h"

// Pictures between two ticks: each tick's scene stays exactly as the modes make it, and the
// scene to draw part of the way to the next tick is a blend of it and the next tick's
// predicted scene. Anything that changes the live scene outside a tick (a mode switch, a
// seek, a resize) makes the live scene the one drawn until the next tick.
class TSmoothMotion {
public:
    // After every tick, with the scene and modes it left: the start and end of the motion
    // until the next tick (see TTickAhead::Predict).
    void AfterTick(const TGLScene& Live, const TVisuals& Modes, const TSongState& Song,
                   int32_t NextSongTime, bool Animates, const TRandomSource& Random);
    // Forgets the motion: the live scene is drawn until the next AfterTick.
    void Stop() { FValid = false; }

    // The scene to draw at fraction F (0 to below 1) of the way to the next tick: the live
    // scene itself at 0 or when there is no motion, else the blend. Objects the next tick
    // makes are not in it; those it frees still are.
    const TGLScene& SceneAt(const TGLScene& Live, double F);
    // Whether pictures between ticks differ from the live scene now.
    bool Moving(const TGLScene& Live) const { return FValid && Live.Change.Marks() == FMarks; }

private:
    TTickAhead FAhead;
    TGLScene FBlend;
    uint64_t FMarks = 0;
    bool FValid = false;
};
