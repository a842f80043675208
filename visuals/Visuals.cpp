/*
 * Routes notes and animation frames to whichever of four visualisations has its objects in the
 * scene. The four share one scene, song state and random source, and one number records whose
 * objects are built. Entering a mode empties the scene, places the light and builds that mode's
 * objects; notes and frames for a different mode are then ignored. A mode therefore has to be
 * entered, or its state copied from another instance, before it plays.
 */
#include "visuals/Visuals.h"

#include "scene/GLScene.h"

namespace {
bool IsMode(int32_t Mode) {
    return Mode >= 1 && Mode <= 4;
}
}  // namespace

TVisuals::TVisuals(TGLScene& Scene, TSongState& Song, TRandomSource& Random)
    : FScene(Scene),
      FFlyingCube(Scene, Song, Random),
      FJumpingCylinder(Scene, Song, Random),
      FChaoticSphere(Scene, Song, Random),
      FFlare(Scene, Song, Random) {}

// Modes outside 2 to 4 get the first camera, so a reference always comes back.
TGLCamera& TVisuals::ModeCamera(int32_t Mode) const {
    switch (Mode) {
        case 2:
            return FScene.GLCamera2;
        case 3:
            return FScene.GLCamera3;
        case 4:
            return FScene.GLCamera4;
        default:
            return FScene.GLCamera1;
    }
}

TVisuals::TLightPosition TVisuals::ModeLight(int32_t Mode) {
    switch (Mode) {
        case 1:
            return {15, 24, 15};
        case 4:
            return {-10, 9, 9};
        default:
            return {15, 15, 15};
    }
}

// Clearing the built mode makes later notes and frames do nothing until a mode is entered or
// copied in.
void TVisuals::FreeAll() {
    FScene.DummyCube1.DeleteChildren();
    // Every reference the modes hold died with the children.
    FFlyingCube.Forget();
    FJumpingCylinder.Forget();
    FChaoticSphere.Forget();
    FFlare.Forget();
    FBuiltMode = 0;
}

// A number outside 1 to 4 leaves the current scene as it is. Entering the mode already built
// rebuilds it from nothing.
void TVisuals::EnterMode(int32_t Mode) {
    if (!IsMode(Mode)) return;
    FScene.SetViewerCamera(&ModeCamera(Mode));
    FreeAll();
    const TLightPosition Light = ModeLight(Mode);
    FScene.GLLightSource1.Position.SetPoint(Light.X, Light.Y, Light.Z);
    switch (Mode) {
        case 1:
            FFlyingCube.BuildScene();
            break;
        case 2:
            FJumpingCylinder.BuildScene();
            break;
        case 3:
            FChaoticSphere.BuildScene();
            break;
        case 4:
            FFlare.BuildScene();
            break;
    }
    // Set last, since FreeAll has just zeroed it.
    FBuiltMode = Mode;
}

// Builds no objects and leaves camera and light alone: Map must already hold the copies.
void TVisuals::CopyStateFrom(const TVisuals& From, const TObjectMap& Map) {
    FFlyingCube.CopyStateFrom(From.FFlyingCube, Map);
    FJumpingCylinder.CopyStateFrom(From.FJumpingCylinder, Map);
    FChaoticSphere.CopyStateFrom(From.FChaoticSphere, Map);
    FFlare.CopyStateFrom(From.FFlare, Map);
    FBuiltMode = From.FBuiltMode;
}

void TVisuals::ClearScene() {
    FreeAll();
}

void TVisuals::ResetTimeline() {
    FFlyingCube.Reset();
    FFlare.ResetLanes();
}

void TVisuals::PlayNote(int32_t Mode, const TNoteEntry& Entry) {
    // A mode whose scene is not built has no objects to play on.
    if (Mode != FBuiltMode) return;
    // With nothing built, mode 0 passes the check above but matches no case.
    switch (Mode) {
        case 1:
            FFlyingCube.PlayNote(Entry);
            break;
        case 2:
            FJumpingCylinder.PlayNote(Entry);
            break;
        case 3:
            FChaoticSphere.PlayNote(Entry);
            break;
        case 4:
            FFlare.PlayNote(Entry);
            break;
    }
}

void TVisuals::AnimateFrame(int32_t Mode) {
    if (Mode != FBuiltMode) return;
    switch (Mode) {
        case 1:
            FFlyingCube.AnimateFrame();
            break;
        case 2:
            FJumpingCylinder.AnimateFrame();
            break;
        case 3:
            FChaoticSphere.AnimateFrame();
            break;
        case 4:
            FFlare.AnimateFrame();
            break;
    }
}
