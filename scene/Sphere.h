#pragma once

#include "scene/SceneObject.h"

// A whole sphere, poles on the Y axis, smooth normals outwards.
class TSphere : public TGLBaseSceneObject {
public:
    explicit TSphere(TSceneChange* Change) : TGLBaseSceneObject(TSceneObjectKind::Sphere, Change) {}

    float Radius() const { return FRadius; }
    int Slices() const { return FSlices; }
    int Stacks() const { return FStacks; }
    void SetRadius(float V) { Set(FRadius, V); }
    void SetSlices(int V) { Set(FSlices, V); }
    void SetStacks(int V) { Set(FStacks, V); }

private:
    float FRadius = 0.5f;
    int FSlices = 16, FStacks = 16;
};
