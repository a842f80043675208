#include "scene/GLSceneViewer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QTimer>

#include "scene/GLRenderer.h"
#include "scene/GLScene.h"
#include "scene/OpenGLError.h"

TGLSceneViewer::TGLSceneViewer(TGLScene& Scene, QWidget* Parent)
    : QOpenGLWidget(Parent),
      FScene(Scene),
      FRenderer(std::make_unique<TGLRenderer>()),
      FFrameTimer(new QTimer(this)) {
    // About a display frame of a 60 Hz screen. Xvfb and software GL have no vsync to wait
    // for, so a precise timer paces the pictures; each asks for one repaint, coalesced as any
    // other. While it runs it alone asks for pictures, so they stay evenly spaced: a tick's
    // changes show at the next one, as a display shows them at its next refresh.
    FFrameTimer->setTimerType(Qt::PreciseTimer);
    FFrameTimer->setInterval(17);
    connect(FFrameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // The renderer's shaders need desktop OpenGL 3.3.
    QSurfaceFormat Format = format();
    Format.setRenderableType(QSurfaceFormat::OpenGL);
    Format.setProfile(QSurfaceFormat::CoreProfile);
    Format.setVersion(3, 3);
    Format.setDepthBufferSize(24);
    Format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(Format);
    // Qt merges update() requests into one paint; the scene calls this once per mark.
    FScene.Change.OnMark = [this] {
        if (!FFrameTimer->isActive()) update();
    };
    FScene.Change.Clear();
}

TGLSceneViewer::~TGLSceneViewer() {
    FScene.Change.OnMark = nullptr;
    if (QOpenGLContext* Context = context())
        disconnect(Context, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
    ReleaseGL();
}

void TGLSceneViewer::initializeGL() {
    // A new context (first show, or after a move to another window) starts with no geometry.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TGLSceneViewer::ReleaseGL,
            Qt::UniqueConnection);
    FOpenGLError.clear();
    try {
        if (context()->isOpenGLES()) throw EOpenGLError("Need at least OpenGL version 3.3");
        FRenderer->InitGL();
    } catch (const EOpenGLError& E) {
        FOpenGLError = QString::fromUtf8(E.what());
        emit OpenGLFailed(FOpenGLError);
    }
}

void TGLSceneViewer::paintGL() {
    // Marks made from here on ask for the next frame.
    FScene.Change.Clear();
    if (!FOpenGLError.isEmpty()) {
        // Black, rather than whatever the buffer held.
        QOpenGLFunctions* GL = context()->functions();
        GL->glClearColor(0, 0, 0, 1);
        GL->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // Scaling the size and the DPI alike keeps the projection of a high-density screen equal
    // to that of its logical size, while the viewport covers every device pixel.
    const qreal Ratio = devicePixelRatioF();
    bool More = false;
    const TGLScene& Shown = FSource ? FSource(More) : FScene;
    if (!More) FFrameTimer->stop();
    FRenderer->Render(Shown, qRound(width() * Ratio), qRound(height() * Ratio),
                      static_cast<float>(logicalDpiX() * Ratio));
}

void TGLSceneViewer::SetFrameSource(TFrameSource Source) {
    FSource = std::move(Source);
    if (!FSource) FFrameTimer->stop();
    update();
}

void TGLSceneViewer::StartFrames() {
    if (!FSource) return;
    if (!FFrameTimer->isActive()) {
        FFrameTimer->start();
        update();
    }
}

void TGLSceneViewer::ReleaseGL() {
    if (!context() || !FRenderer->HoldsGL()) return;
    makeCurrent();
    FRenderer->ReleaseGL();
    doneCurrent();
}

void TGLSceneViewer::SetDefaultSurfaceFormat() {
    QSurfaceFormat Format;
    Format.setRenderableType(QSurfaceFormat::OpenGL);
    Format.setProfile(QSurfaceFormat::CoreProfile);
    Format.setVersion(3, 3);
    Format.setDepthBufferSize(24);
    Format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    QSurfaceFormat::setDefaultFormat(Format);
}

QString TGLSceneViewer::ContextProblem() {
    QOpenGLContext Probe;
    Probe.setFormat(QSurfaceFormat::defaultFormat());
    if (Probe.create()) return {};
    return QStringLiteral(
        "Cannot use OpenGL: no OpenGL context can be created here. "
        "The 3D view stays black.");
}
