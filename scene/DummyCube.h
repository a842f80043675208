#pragma once

#include <memory>
#include <vector>

#include "scene/Coordinates.h"
#include "scene/SceneObject.h"

// The invisible anchor at the origin. Owns every object created under it; references that
// others keep to its children are plain and become invalid when the child is freed.
class TDummyCube {
public:
    explicit TDummyCube(TSceneChange* Change) : Position(Change, 0, 0, 0, 1), FChange(Change) {}
    TDummyCube(const TDummyCube&) = delete;
    TDummyCube& operator=(const TDummyCube&) = delete;

    // Creates a new child of kind T (TCube, TCylinder, TSphere) after the existing ones.
    template <typename T>
    T* AddNewChild() {
        auto Child = std::make_unique<T>(FChange);
        T* Raw = Child.get();
        FChildren.push_back(std::move(Child));
        FChange->Mark();
        return Raw;
    }

    // Frees every child, the last one first.
    void DeleteChildren();
    // Frees one child; a pointer that is not a child (or null) is ignored.
    void Free(TGLBaseSceneObject* Child);

    // While on, freed children are kept aside (still owned, no longer drawn) instead of
    // destroyed, so a caller can read where each one was when it went. Off frees them.
    void SetKeepFreed(bool Keep);
    const std::vector<std::unique_ptr<TGLBaseSceneObject>>& Freed() const { return FFreed; }

    int Count() const { return static_cast<int>(FChildren.size()); }
    const std::vector<std::unique_ptr<TGLBaseSceneObject>>& Children() const { return FChildren; }

    TGLCoordinates Position;
    float CubeSize = 1.0f;
    bool VisibleAtRunTime = false;

private:
    TSceneChange* FChange;
    std::vector<std::unique_ptr<TGLBaseSceneObject>> FChildren;
    std::vector<std::unique_ptr<TGLBaseSceneObject>> FFreed;
    bool FKeepFreed = false;
};
