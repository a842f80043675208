#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "scene/LookAt.h"

struct TFrustum;

// Which boxes of a frame can change a pixel. Pure geometry, no GL: the renderer asks before it
// draws and leaves the rest out. Every test errs towards "may show", so the picture is the
// same as drawing everything. It pays where boxes stand in many layers, as the flying cubes
// do: the GL would rasterise every layer only to find it behind the top one
// (scene_render_bench, 5,002 flying cubes on two cores: 6.5 ms a frame at 640 x 480 instead
// of 19.5, 14 ms at 1280 x 720 instead of 21).

// What a frame needs to decide which objects can show: the frustum's planes, the eye and its
// axes.
struct TView {
    double Planes[6][4];  // inside where a x + b y + c z + d >= 0; unit normals
    double Near, Far, Left, Right, Bottom, Top;
    int W, H;
    TVec Eye, S, U, F;  // the eye, its side, up and forward axes
};
TView ComputeView(const TFrustum& Frustum, const TLookAt& Look);

// One box as visibility sees it.
struct TBody {
    double Centre[3];  // in the world
    double Half[3];    // half sizes along the world axes
    double Outer;      // radius of a ball around it
    size_t Id = 0;     // the caller's
    bool Hidden = false;
};

class TOcclusion;

// Decides visibility for one renderer, frame by frame; keeps its buffers between frames.
class TVisibility {
public:
    TVisibility();
    ~TVisibility();
    TVisibility(const TVisibility&) = delete;
    TVisibility& operator=(const TVisibility&) = delete;

    // Marks Hidden every body that lies wholly outside the view or, with Occlude, behind nearer
    // ones at every pixel centre it could reach (so not for pictures of several samples a
    // pixel). Sorts Bodies nearest first and drops those outside the view from it.
    // Decided(Begin, End), when given, hears of the bodies of Bodies[Begin, End) as soon as
    // they are decided, Every at a time, so that the GL can draw them meanwhile.
    void MarkHidden(const TView& View, std::vector<TBody*>& Bodies, bool Occlude = true,
                    const std::function<void(size_t Begin, size_t End)>& Decided = {},
                    size_t Every = 1024);

private:
    std::unique_ptr<TOcclusion> FOcclusion;
};
