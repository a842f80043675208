/*
 * Keeps the light's values, which the renderer passes to GL_LIGHT0 on each frame while Shining is
 * true.
 */
#pragma once

#include "scene/Coordinates.h"

// The scene's one light: positional, no attenuation, no cone. It shines from twice Position.
class TGLLightSource {
public:
    explicit TGLLightSource(TSceneChange* Change)
        : Position(Change, 15, 15, 15, 1),
          Diffuse(Change, 0.9f, 0.91f, 0.98f, 1),
          Specular(Change, 0.74902f, 0.847059f, 0.847059f, 1),
          Ambient(Change, 0, 0, 0, 1),
          SpotDirection(Change, 0, 0, 1, 0) {}
    TGLLightSource(const TGLLightSource&) = delete;
    TGLLightSource& operator=(const TGLLightSource&) = delete;

    TGLCoordinates Position;
    TGLColor Diffuse;
    TGLColor Specular;
    TGLColor Ambient;
    // Assigning these plain floats does not mark the scene as changed.
    float ConstAttenuation = 1, LinearAttenuation = 0, QuadraticAttenuation = 0;
    // At 180 OpenGL ignores SpotDirection and SpotExponent.
    float SpotCutOff = 180;
    TGLCoordinates SpotDirection;
    float SpotExponent = 0;
    bool Shining = true;
};
