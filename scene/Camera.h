#pragma once

#include "scene/Coordinates.h"

class TDummyCube;

// A perspective camera aimed at its target object.
class TGLCamera {
public:
    TGLCamera(TSceneChange* Change, float PX, float PY, float PZ, float UX, float UY, float UZ,
              float DX, float DY, float DZ)
        : Position(Change, PX, PY, PZ, 1),
          Up(Change, UX, UY, UZ, 0),
          Direction(Change, DX, DY, DZ, 0),
          FChange(Change) {}
    TGLCamera(const TGLCamera&) = delete;
    TGLCamera& operator=(const TGLCamera&) = delete;

    float FocalLength() const { return FFocalLength; }
    // A value below 1 is stored as 1.
    void SetFocalLength(float V) {
        if (V < 1.0f) V = 1.0f;
        if (V != FFocalLength) {
            FFocalLength = V;
            FChange->Mark();
        }
    }
    float DepthOfView() const { return FDepthOfView; }

    TGLCoordinates Position;
    TGLCoordinates Up;
    TGLCoordinates Direction;  // stored only: the target decides the aim
    TDummyCube* TargetObject = nullptr;

private:
    TSceneChange* FChange;
    float FFocalLength = 50.0f;
    float FDepthOfView = 100.0f;
};
