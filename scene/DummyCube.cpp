#include "scene/DummyCube.h"

#include <cstddef>

void TDummyCube::DeleteChildren() {
    if (FChildren.empty()) return;
    while (!FChildren.empty()) {
        if (FKeepFreed) FFreed.push_back(std::move(FChildren.back()));
        FChildren.pop_back();
    }
    FChange->Mark();
}

void TDummyCube::Free(TGLBaseSceneObject* Child) {
    if (!Child || FChildren.empty()) return;
    // Children freed one by one are usually the oldest (flying cubes) or the newest (trails):
    // look from both ends at once.
    size_t Lo = 0, Hi = FChildren.size() - 1;
    while (Lo <= Hi) {
        if (FChildren[Lo].get() == Child) break;
        if (FChildren[Hi].get() == Child) {
            Lo = Hi;
            break;
        }
        ++Lo;
        if (Hi == 0) break;
        --Hi;
    }
    if (Lo >= FChildren.size() || FChildren[Lo].get() != Child) return;
    if (FKeepFreed) FFreed.push_back(std::move(FChildren[Lo]));
    FChildren.erase(FChildren.begin() + static_cast<std::ptrdiff_t>(Lo));
    FChange->Mark();
}

void TDummyCube::SetKeepFreed(bool Keep) {
    FKeepFreed = Keep;
    if (!Keep) FFreed.clear();
}
