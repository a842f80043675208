#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "scene/Visibility.h"

class TGLScene;
class TGLCamera;
class TGLLightSource;
class TDummyCube;
class TGLBaseSceneObject;

// Draws a scene with OpenGL 1.1 fixed-function calls into the current context. Geometry is
// built once per distinct shape and kept as a display list while it is in use. Objects that
// cannot show (outside the view, or behind drawn objects at every pixel they could reach) are
// left out, and so are the triangles of a finely divided sphere that cannot show; the rest are
// drawn as they are, so the picture is the same. Every GL call needs the context current:
// InitGL before the first frame, ReleaseGL before the context goes.
class TGLRenderer {
public:
    TGLRenderer();
    ~TGLRenderer();  // makes no GL call: ReleaseGL first while the context is current
    TGLRenderer(const TGLRenderer&) = delete;
    TGLRenderer& operator=(const TGLRenderer&) = delete;

    // Throws EOpenGLError "Need at least OpenGL version 1.1" when the context offers less.
    void InitGL();
    // One frame through the scene's viewer camera, for a view of W x H pixels.
    void Render(const TGLScene& Scene, int W, int H, float DpiX);
    void Render(const TGLScene& Scene, const TGLCamera& Camera, int W, int H, float DpiX);
    // Frees the cached geometry.
    void ReleaseGL();

    int CachedShapeCount() const { return static_cast<int>(FCache.size()); }

    // Objects drawn in the last frame.
    int LastDrawnCount() const { return FLastDrawnCount; }
    // Whether objects and triangles that cannot show are left out (the default). The picture
    // is the same either way; off is for checking that. Leaving them out pays: CPU per frame
    // of the largest scenes at 640 x 480 (scene_render_bench) 10 ms instead of 24 for 5,002
    // flying cubes, 28 instead of 79 for Flare's 2,101 spheres.
    void SetSkipHidden(bool Skip) { FSkipHidden = Skip; }

private:
    struct TShapeKey {
        int Kind;
        uint32_t A, B, C;  // bit patterns of the sizes
        int Slices, Stacks, Loops;
        bool operator==(const TShapeKey&) const = default;
    };
    struct TShapeKeyHash {
        size_t operator()(const TShapeKey& K) const;
    };
    struct TShape {
        unsigned List = 0;
        // Spheres of many triangles are drawn a frame at a time from their unit mesh, only
        // the triangles that can show (null: the shape is drawn from List).
        std::unique_ptr<TFacingMesh> Facing;
        int TriangleCount = 0;
        uint64_t LastFrame = 0;
        double Radius = 0;       // of a ball around the whole mesh
        double InnerRadius = 0;  // of a ball inside a closed sphere mesh (0: none)
        double Half[3] = {};     // a box's half sizes (0: not a box)
    };
    struct TItem {
        TShape* Shape;
        const TGLBaseSceneObject* Object;
        float Scale;
        TBody Body;
    };

    // The steps of a frame, in order.
    TView SetUpView(const TGLCamera& Camera, int W, int H, float DpiX);
    void SetUpSwitches();
    void SetUpLight(const TGLLightSource& Light);
    void CollectItems(const TDummyCube& Anchor);
    void DrawItems(const TDummyCube& Anchor, const TView& View, bool Skip);
    void EvictUnused();

    static void DeleteLists(const TShape& S);
    TShape& Shape(const TShapeKey& Key);

    std::unordered_map<TShapeKey, TShape, TShapeKeyHash> FCache;
    uint64_t FFrame = 0;
    bool FHasSampleBuffers = false;
    bool FSkipHidden = true;
    int FLastDrawnCount = 0;
    std::vector<TItem> FItems;
    std::vector<TBody*> FOrder;
    TVisibility FVisibility;
    std::vector<uint32_t> FShown;  // the triangles of the sphere being drawn that can show
};

// True when a GL_VERSION string names version 1.1 or later.
bool IsOpenGLVersionAtLeast11(const char* Version);
