/*
 * Prepares the next tick's scene after each tick and blends towards it on request, reusing one
 * scene as the result.
 */
#include "visuals/SmoothMotion.h"

#include "scene/SceneBlend.h"

void TSmoothMotion::AfterTick(const TGLScene& Live, const TVisuals& Modes, const TSongState& Song,
                              int32_t NextSongTime, bool Animates, const TRandomSource& Random) {
    FAhead.Predict(Live, Modes, Song, NextSongTime, Animates, Random);
    CopySceneState(Live, FBlend);
    // Moving compares these marks with the live scene's, so a later change there ends the
    // blending.
    FMarks = Live.Change.Marks();
    FValid = true;
}

const TGLScene& TSmoothMotion::SceneAt(const TGLScene& Live, double F) {
    if (!Moving(Live) || F <= 0) return Live;
    BlendSceneState(Live, FAhead.Next(), FAhead.Ends(), F, FBlend);
    return FBlend;
}
