/*
 * Derives a symmetric frustum from lens, depth and window size.
 */
#include "scene/Projection.h"

#include <algorithm>

TFrustum ComputeFrustum(float FocalLength, float DepthOfView, int W, int H, float DpiX) {
    W = std::max(W, 1);
    H = std::max(H, 1);
    const double Dpi = DpiX > 0 ? DpiX : 96.0;
    const double M = std::max(W, H);
    TFrustum F;
    F.Near = FocalLength * 2.0 * Dpi / (25.4 * M);
    F.Far = F.Near + DepthOfView;
    // 800 x 600 gives M = 800, so Right is 0.5 and Top 0.375.
    F.Right = W / (2 * M);
    F.Left = -F.Right;
    F.Top = H / (2 * M);
    F.Bottom = -F.Top;
    F.ViewportWidth = W;
    F.ViewportHeight = H;
    return F;
}
