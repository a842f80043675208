#pragma once

#include <cstdint>

#include "timeline/SongState.h"
#include "control/VisualStage.h"
#include "visuals/ChaoticSphere.h"
#include "visuals/Flare.h"
#include "visuals/FlyingCube.h"
#include "visuals/JumpingCylinder.h"

class TGLScene;
class TGLCamera;

// The four visualisations behind one stage: entering a mode, and handing notes and frames to
// the mode whose scene is built. The menu's check marks and VisualMode belong to the window.
class TVisuals : public TVisualStage {
public:
    // The modes draw from Random: the program's generator unless another is given.
    TVisuals(TGLScene& Scene, TSongState& Song, TRandomSource& Random = ProgramRandom());

    void PlayNote(int32_t Mode, const TNoteEntry& Entry) override;
    void AnimateFrame(int32_t Mode) override;
    void ResetTimeline() override;
    void ClearScene() override;
    void EnterMode(int32_t Mode) override;
    // Takes over From's modes, their tables pointing at the copies Map gives of From's objects.
    void CopyStateFrom(const TVisuals& From, const TObjectMap& Map);

    // The mode whose objects are in the scene; 0 after ClearScene or before any EnterMode.
    int32_t BuiltMode() const { return FBuiltMode; }
    TGLCamera& ModeCamera(int32_t Mode) const;

    TFlyingCube& FlyingCube() { return FFlyingCube; }
    TJumpingCylinder& JumpingCylinder() { return FJumpingCylinder; }
    TChaoticSphere& ChaoticSphere() { return FChaoticSphere; }
    TFlare& Flare() { return FFlare; }

    struct TLightPosition {
        float X, Y, Z;
    };
    static TLightPosition ModeLight(int32_t Mode);

private:
    void FreeAll();

    TGLScene& FScene;
    TFlyingCube FFlyingCube;
    TJumpingCylinder FJumpingCylinder;
    TChaoticSphere FChaoticSphere;
    TFlare FFlare;
    int32_t FBuiltMode = 0;
};
