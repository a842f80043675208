#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TGLScene;
class TGLCamera;
struct TMesh;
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
    // is the same either way; off is for checking that.
    void SetSkipHidden(bool Skip) { FSkipHidden = Skip; }

    struct TView;  // what a frame needs to know of the projection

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
        // the triangles that can show. FacingIndices holds, for each cell of eye directions,
        // the triangles that can face an eye there, from FacingStart[Cell] on (FacingStart
        // empty: the shape is drawn from List).
        std::vector<float> Positions, Normals;
        std::vector<uint32_t> FacingIndices, FacingStart;
        // The unit vertices in the eye's axes (x, y, z each), for the frame RotatedFrame.
        std::vector<double> Rotated;
        uint64_t RotatedFrame = 0;
        int TriangleCount = 0;
        uint64_t LastFrame = 0;
        double Radius = 0;       // of a ball around the whole mesh
        double InnerRadius = 0;  // of a ball inside a closed sphere mesh (0: none)
        double Half[3] = {};     // a box's half sizes (0: not a box)
    };
    struct TItem {
        TShape* Shape;
        const TGLBaseSceneObject* Object;
        double Centre[3];  // in the world
        double Outer;      // radius of a ball around it
        float Scale;
        bool Hidden;
    };

    static void MeasureShape(const TShapeKey& Key, const TMesh& M, TShape& S);
    static void BuildFacingLists(const TMesh& M, TShape& S);
    static void DeleteLists(const TShape& S);
    TShape& Shape(const TShapeKey& Key);
    void EvictUnused();

    std::unordered_map<TShapeKey, TShape, TShapeKeyHash> FCache;
    uint64_t FFrame = 0;
    bool FHasSampleBuffers = false;
    bool FSkipHidden = true;
    int FLastDrawnCount = 0;
    std::vector<TItem> FItems;
    std::vector<TItem*> FOrder;
    std::vector<double> FTileDepth, FBlockDepth, FGrid;  // for leaving out hidden objects
    std::vector<double> FWindow;   // x, y and depth of each vertex of the object being drawn
    std::vector<uint32_t> FShown;  // its triangles that can show
};

// True when a GL_VERSION string names version 1.1 or later.
bool IsOpenGLVersionAtLeast11(const char* Version);
