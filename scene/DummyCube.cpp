#include "scene/DummyCube.h"

#include <algorithm>

void TDummyCube::DeleteChildren() {
    if (FChildren.empty()) return;
    while (!FChildren.empty()) FChildren.pop_back();
    FChange->Mark();
}

void TDummyCube::Free(TGLBaseSceneObject* Child) {
    if (!Child) return;
    // Children freed one by one are usually the oldest (flying cubes) or the newest (trails).
    auto It = std::find_if(FChildren.begin(), FChildren.end(),
                           [Child](const auto& P) { return P.get() == Child; });
    if (It == FChildren.end()) return;
    FChildren.erase(It);
    FChange->Mark();
}
