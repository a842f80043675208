#include "scene/LookAt.h"

TLookAt ComputeLookAt(TVec Eye, TVec Target, TVec Up) {
    TVec F = Sub(Target, Eye);
    if (Length(F) == 0) F = {0, 0, -1};  // eye on the target: keep the default direction
    F = Scaled(F, 1 / Length(F));
    TVec S = Cross(F, Up);
    if (Length(S) < 1e-12) {
        // Up along the line of sight leaves no "up" on screen: take any perpendicular one.
        S = Cross(F, std::fabs(F.Y) < 0.9 ? TVec{0, 1, 0} : TVec{1, 0, 0});
    }
    S = Scaled(S, 1 / Length(S));
    return {Eye, S, Cross(S, F), F};
}
