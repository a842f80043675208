#pragma once

#include <unordered_map>

#include "scene/SceneObject.h"

// Each object of one scene to its copy in another: lets a mode's tables follow a copied scene.
using TObjectMap = std::unordered_map<const TGLBaseSceneObject*, TGLBaseSceneObject*>;

// The copy of Object (null for null or an object the map does not hold).
template <typename T>
T* Mapped(const TObjectMap& Map, const T* Object) {
    if (!Object) return nullptr;
    const auto It = Map.find(Object);
    return It == Map.end() ? nullptr : static_cast<T*>(It->second);
}
