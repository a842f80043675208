#pragma once

// The perspective of one view: the frustum at the near plane and the viewport.
struct TFrustum {
    double Left, Right, Bottom, Top;  // at the near plane
    double Near, Far;
    int ViewportWidth, ViewportHeight;
};

// Near = FocalLength * 2 * DpiX / (25.4 * M) with M = max(W, H), Far = Near + DepthOfView, and
// the frustum spans +-W / (2M) by +-H / (2M), so the longer side always spans -0.5..0.5.
// A width or height below 1 is taken as 1, and a DPI that is not positive as 96.
TFrustum ComputeFrustum(float FocalLength, float DepthOfView, int W, int H, float DpiX);
