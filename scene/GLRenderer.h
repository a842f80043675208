#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

class TGLScene;
class TGLCamera;
struct TMesh;

// Draws a scene with OpenGL 1.1 fixed-function calls into the current context. Geometry is
// built once per distinct shape and kept as a display list while it is in use. Every GL call
// needs the context current: InitGL before the first frame, ReleaseGL before the context goes.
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
        int TriangleCount = 0;
        uint64_t LastFrame = 0;
    };

    const TShape& Shape(const TShapeKey& Key);
    void EvictUnused();

    std::unordered_map<TShapeKey, TShape, TShapeKeyHash> FCache;
    uint64_t FFrame = 0;
};

// True when a GL_VERSION string names version 1.1 or later.
bool IsOpenGLVersionAtLeast11(const char* Version);
