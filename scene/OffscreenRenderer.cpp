/*
 * Draws scenes without a window: an EGL context that has no surface renders into a framebuffer
 * object, whose pixels can be read back as RGBA bytes. The constructor brings up display, context,
 * renderer and buffers in that order, and throws EOpenGLError if a step fails. Afterwards the
 * methods that issue GL calls first make this object's context current, so several renderers can
 * take turns on one thread. Resize replaces the buffers but keeps the context and the renderer's
 * GL objects. Teardown runs the other way round, with the context going last.
 */
#include "scene/OffscreenRenderer.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "scene/GLRenderer.h"
#include "scene/GLScene.h"
#include "scene/OpenGLError.h"

namespace {

// eglGetError reports on the thread's most recent EGL call and resets the code, so call this
// before any other EGL call. A failed allocation, for instance, ends the message with "(EGL error
// 0x3003)".
[[noreturn]] void Fail(const std::string& What) {
    char Code[16];
    std::snprintf(Code, sizeof Code, "0x%04X", static_cast<unsigned>(eglGetError()));
    throw EOpenGLError("Offscreen OpenGL is not available: " + What + " (EGL error " + Code + ")");
}

}  // namespace

// Destroying this struct frees no GL or EGL object by itself; Destroy must run first, while the
// context still exists.
struct TOffscreenRenderer::TImpl {
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Context = EGL_NO_CONTEXT;
    GLuint Framebuffer = 0, ColorBuffer = 0, DepthBuffer = 0;
    TGLRenderer Renderer;

    // Compares first because another renderer may have taken over the thread, while a needless
    // switch would cost a flush.
    void MakeCurrent() const {
        if (eglGetCurrentContext() != Context)
            eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context);
    }

    // Needs the context current. If the completeness check throws, the three names stay set, so
    // Destroy can still free them.
    void CreateBuffers(int W, int H) {
        glGenFramebuffers(1, &Framebuffer);
        glGenRenderbuffers(1, &ColorBuffer);
        glGenRenderbuffers(1, &DepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, ColorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
        glBindRenderbuffer(GL_RENDERBUFFER, DepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
        glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  ColorBuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  DepthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw EOpenGLError("Offscreen OpenGL is not available: incomplete framebuffer");
    }

    void DeleteBuffers() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &Framebuffer);
        glDeleteRenderbuffers(1, &ColorBuffer);
        glDeleteRenderbuffers(1, &DepthBuffer);
        // Destroy takes a zero Framebuffer to mean that there are no buffers to delete.
        Framebuffer = ColorBuffer = DepthBuffer = 0;
    }

    // Also serves a half-built object: if InitGL threw, Framebuffer is still 0 and only the
    // renderer and context are freed. GL objects go first because deleting them needs the context
    // current.
    void Destroy() {
        if (Context != EGL_NO_CONTEXT) {
            MakeCurrent();
            Renderer.ReleaseGL();
            if (Framebuffer) DeleteBuffers();
            eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(Display, Context);
            Context = EGL_NO_CONTEXT;
        }
        // The display is shared by every renderer of the process and stays initialised
        // (terminating it would pull it away from the others).
        eglReleaseThread();
    }
};

// Sizes below 1 become 1, so 0 x -5 gives a 1 x 1 picture. When a constructor throws, its
// destructor doesn't run, so failures after the context exists call Destroy here.
TOffscreenRenderer::TOffscreenRenderer(int Width, int Height)
    : FImpl(std::make_unique<TImpl>()), FWidth(std::max(Width, 1)), FHeight(std::max(Height, 1)) {
    const char* Extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!Extensions || !std::strstr(Extensions, "EGL_MESA_platform_surfaceless"))
        Fail("no surfaceless EGL platform");
    // Extension functions must be fetched at run time. A non-null pointer alone doesn't prove
    // support, hence the extension check before it.
    auto GetPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!GetPlatformDisplay) Fail("no eglGetPlatformDisplayEXT");
    TImpl& I = *FImpl;
    I.Display = GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (I.Display == EGL_NO_DISPLAY) Fail("no EGL display");
    EGLint Major = 0, Minor = 0;
    if (!eglInitialize(I.Display, &Major, &Minor)) Fail("EGL initialisation failed");
    // EGL's default API is OpenGL ES; the binding is per thread and decides what eglCreateContext
    // makes.
    if (!eglBindAPI(EGL_OPENGL_API)) Fail("desktop OpenGL is not offered");
    // Surfaceless displays offer no window configurations (the default asked for).
    const EGLint ConfigAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig Config;
    EGLint Count = 0;
    // The call can succeed with no match, so Count is tested as well.
    if (!eglChooseConfig(I.Display, ConfigAttribs, &Config, 1, &Count) || Count < 1)
        Fail("no OpenGL configuration");
    const EGLint ContextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    I.Context = eglCreateContext(I.Display, Config, EGL_NO_CONTEXT, ContextAttribs);
    if (I.Context == EGL_NO_CONTEXT) Fail("Need at least OpenGL version 3.3");
    if (!eglMakeCurrent(I.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, I.Context)) {
        I.Destroy();
        Fail("the context cannot be made current without a surface");
    }
    try {
        I.Renderer.InitGL();
        I.CreateBuffers(FWidth, FHeight);
    } catch (...) {
        I.Destroy();
        throw;
    }
}

TOffscreenRenderer::~TOffscreenRenderer() {
    FImpl->Destroy();
}

// The new size is stored only once the new buffers are complete. An unchanged size, after
// clamping, keeps the buffers and their picture.
void TOffscreenRenderer::Resize(int Width, int Height) {
    Width = std::max(Width, 1);
    Height = std::max(Height, 1);
    if (Width == FWidth && Height == FHeight) return;
    FImpl->MakeCurrent();
    FImpl->DeleteBuffers();
    FImpl->CreateBuffers(Width, Height);
    FWidth = Width;
    FHeight = Height;
}

void TOffscreenRenderer::Render(const TGLScene& Scene, float DpiX) {
    FImpl->MakeCurrent();
    // Without a surface there is no default framebuffer to draw into, so ours must be bound.
    glBindFramebuffer(GL_FRAMEBUFFER, FImpl->Framebuffer);
    FImpl->Renderer.Render(Scene, FWidth, FHeight, DpiX);
    // Waits until the drawing is complete, so the time a caller measures includes it.
    glFinish();
}

void TOffscreenRenderer::Render(const TGLScene& Scene, const TGLCamera& Camera, float DpiX) {
    FImpl->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, FImpl->Framebuffer);
    FImpl->Renderer.Render(Scene, Camera, FWidth, FHeight, DpiX);
    glFinish();
}

// Returns FWidth * FHeight * 4 bytes, top row first, without padding.
std::vector<uint8_t> TOffscreenRenderer::ReadPixels() const {
    FImpl->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, FImpl->Framebuffer);
    const size_t Row = static_cast<size_t>(FWidth) * 4;
    std::vector<uint8_t> Bottom(Row * FHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FWidth, FHeight, GL_RGBA, GL_UNSIGNED_BYTE, Bottom.data());
    // GL counts rows from the bottom.
    std::vector<uint8_t> Top(Bottom.size());
    // With 2 x 3 pixels Row is 8: output row 0 comes from bytes 16 to 23 of Bottom, row 2 from
    // bytes 0 to 7.
    for (int Y = 0; Y < FHeight; ++Y)
        std::memcpy(&Top[Row * Y], &Bottom[Row * (FHeight - 1 - Y)], Row);
    return Top;
}

std::vector<uint8_t> TOffscreenRenderer::RenderToPixels(const TGLScene& Scene, float DpiX) {
    Render(Scene, DpiX);
    return ReadPixels();
}

int TOffscreenRenderer::LastDrawnCount() const {
    return FImpl->Renderer.LastDrawnCount();
}

// The string belongs to GL: callers must not free it, and should copy it if they need it after
// this renderer is gone.
const char* TOffscreenRenderer::RendererName() const {
    FImpl->MakeCurrent();
    return reinterpret_cast<const char*>(glGetString(GL_RENDERER));
}
