#pragma once

#include <cstdint>

#include "timeline/NoteEntry.h"

// The visualisations as playback control and the frame clock see them. Modes are numbered
// 1 to 4 (VisualMode); any other number does nothing.
class TVisualStage {
public:
    virtual ~TVisualStage() = default;

    virtual void PlayNote(int32_t Mode, const TNoteEntry& Entry) = 0;
    virtual void AnimateFrame(int32_t Mode) = 0;
    // FlyingCubeCount := 0 and every FlareLanes record zeroed; the scene is not touched.
    virtual void ResetTimeline() = 0;
    // Frees all children of DummyCube1.
    virtual void ClearScene() = 0;
    // The mode's camera, free all children of DummyCube1, the mode's light, its BuildScene.
    virtual void EnterMode(int32_t Mode) = 0;
};
