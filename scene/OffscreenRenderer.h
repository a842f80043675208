#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TGLScene;
class TGLCamera;

// Renders a scene without any window or display: a surfaceless EGL context (Mesa) drawing into
// its own framebuffer object. Used by tests, benchmarks and command-line tools. Not copyable;
// all calls on the thread that created it.
class TOffscreenRenderer {
public:
    // Throws EOpenGLError with the reason when EGL or a suitable OpenGL context is unavailable.
    TOffscreenRenderer(int Width, int Height);
    ~TOffscreenRenderer();
    TOffscreenRenderer(const TOffscreenRenderer&) = delete;
    TOffscreenRenderer& operator=(const TOffscreenRenderer&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // Changes the size of the picture (at least 1 x 1).
    void Resize(int Width, int Height);

    // Draws one frame through the scene's viewer camera (or the given one) and waits until
    // the GL has finished it.
    void Render(const TGLScene& Scene, float DpiX);
    void Render(const TGLScene& Scene, const TGLCamera& Camera, float DpiX);
    // The last frame as RGBA bytes, rows from top to bottom.
    std::vector<uint8_t> ReadPixels() const;
    // Render + ReadPixels.
    std::vector<uint8_t> RenderToPixels(const TGLScene& Scene, float DpiX);

    // Objects drawn in the last frame.
    int LastDrawnCount() const;

    // The GL_RENDERER string of the context (e.g. for reports).
    const char* RendererName() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    int FWidth, FHeight;
};
