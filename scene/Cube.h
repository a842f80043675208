#pragma once

#include "scene/SceneObject.h"

// A box centred on its position; all six faces, normals outwards.
class TCube : public TGLBaseSceneObject {
public:
    explicit TCube(TSceneChange* Change) : TGLBaseSceneObject(TSceneObjectKind::Cube, Change) {}

    float CubeWidth() const { return FWidth; }
    float CubeHeight() const { return FHeight; }
    float CubeDepth() const { return FDepth; }
    void SetCubeWidth(float V) { Set(FWidth, V); }
    void SetCubeHeight(float V) { Set(FHeight, V); }
    void SetCubeDepth(float V) { Set(FDepth, V); }

private:
    float FWidth = 1, FHeight = 1, FDepth = 1;
};
