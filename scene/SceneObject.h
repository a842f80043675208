/*
 * Gives drawable objects their common position, material and kind, and routes property changes to
 * the scene's shared change collector, so that setters in derived classes need only call Set.
 */
#pragma once

#include "scene/Coordinates.h"
#include "scene/Material.h"

enum class TSceneObjectKind { Cube, Cylinder, Sphere };

// A drawable object created under DummyCube1. Placed by translation alone.
class TGLBaseSceneObject {
public:
    TGLBaseSceneObject(const TGLBaseSceneObject&) = delete;
    TGLBaseSceneObject& operator=(const TGLBaseSceneObject&) = delete;
    virtual ~TGLBaseSceneObject() = default;

    TSceneObjectKind Kind() const { return FKind; }

    TGLCoordinates Position;
    TGLMaterial Material;

protected:
    TGLBaseSceneObject(TSceneObjectKind Kind, TSceneChange* Change)
        : Position(Change, 0, 0, 0, 1), Material(Change), FChange(Change), FKind(Kind) {}

    template <typename T>
    void Set(T& Field, T V) {
        // Storing an equal value marks nothing, which spares a repaint.
        if (Field != V) {
            Field = V;
            if (FChange) FChange->Mark();
        }
    }
    TSceneChange* FChange;

private:
    TSceneObjectKind FKind;
};
