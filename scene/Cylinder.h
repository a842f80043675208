/*
 * Holds a cylinder's sizes and subdivision as plain values, which the renderer reads each frame to
 * find or build the matching mesh.
 */
#pragma once

#include "scene/SceneObject.h"

// Axis along Y from -Height/2 (BottomRadius) to +Height/2 (TopRadius); sides and both discs.
class TCylinder : public TGLBaseSceneObject {
public:
    explicit TCylinder(TSceneChange* Change)
        : TGLBaseSceneObject(TSceneObjectKind::Cylinder, Change) {}

    float TopRadius() const { return FTopRadius; }
    float BottomRadius() const { return FBottomRadius; }
    float Height() const { return FHeight; }
    int Slices() const { return FSlices; }
    int Stacks() const { return FStacks; }
    int Loops() const { return FLoops; }
    void SetTopRadius(float V) { Set(FTopRadius, V); }
    void SetBottomRadius(float V) { Set(FBottomRadius, V); }
    void SetHeight(float V) { Set(FHeight, V); }
    // Slices and stacks are part of the renderer's shape key, so a new value leads to another
    // cached mesh.
    void SetSlices(int V) { Set(FSlices, V); }
    void SetStacks(int V) { Set(FStacks, V); }

private:
    float FTopRadius = 0.5f, FBottomRadius = 0.5f, FHeight = 1.0f;
    // FLoops has no setter and stays 1.
    int FSlices = 16, FStacks = 16, FLoops = 1;
};
