#pragma once

#include "scene/Coordinates.h"

// One face's lighting values. Only Emission is ever changed by the program.
struct TGLFaceProperties {
    explicit TGLFaceProperties(TSceneChange* Change)
        : Ambient(Change, 0.2f, 0.2f, 0.2f, 1.0f),
          Diffuse(Change, 0.8f, 0.8f, 0.8f, 1.0f),
          Specular(Change, 0.0f, 0.0f, 0.0f, 1.0f),
          Emission(Change, 0.0f, 0.0f, 0.0f, 1.0f) {}

    TGLColor Ambient;
    TGLColor Diffuse;
    TGLColor Specular;
    TGLColor Emission;
    float Shininess = 0.0f;
};

// Opaque, untextured, filled; the back faces are never seen since culling is on.
struct TGLMaterial {
    explicit TGLMaterial(TSceneChange* Change) : FrontProperties(Change), BackProperties(Change) {}

    TGLFaceProperties FrontProperties;
    TGLFaceProperties BackProperties;
};
