#pragma once

#include <QOpenGLWidget>
#include <QString>
#include <functional>
#include <memory>

class TGLScene;
class TGLRenderer;
class QTimer;

// The 3D view: shows a scene through the scene's viewer camera. Changes to the scene only mark
// it; the view repaints once when Qt next handles paint events, however many marks came in.
class TGLSceneViewer : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit TGLSceneViewer(TGLScene& Scene, QWidget* Parent = nullptr);
    ~TGLSceneViewer() override;

    // Asks for the OpenGL 3.3 core context the view draws with. Call it before
    // the application object exists, so that every context shares this format.
    static void SetDefaultSurfaceFormat();
    // Empty when Qt can create an OpenGL context of that format; otherwise the message that
    // says so. Ask before creating a view: without any context, Qt cannot even show a window
    // that holds one.
    static QString ContextProblem();

    TGLScene& Scene() const { return FScene; }
    // Empty while the view works; otherwise the message of the EOpenGLError that made the
    // view unusable ("Need at least OpenGL version 3.3").
    const QString& OpenGLError() const { return FOpenGLError; }

    // What a picture draws instead of the scene itself (motion between ticks): the scene to
    // draw now, with More set when the next display frame should draw again. Empty: the
    // scene, once per change.
    using TFrameSource = std::function<const TGLScene&(bool& More)>;
    void SetFrameSource(TFrameSource Source);
    // Asks for pictures at the display's rate until the source has no more to show.
    void StartFrames();

signals:
    // The context turned out unusable when the view was first shown; the view stays empty.
    // Qt calls initializeGL from its paint machinery, where an exception must not pass.
    void OpenGLFailed(const QString& Message);

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void ReleaseGL();

    TGLScene& FScene;
    std::unique_ptr<TGLRenderer> FRenderer;
    QString FOpenGLError;
    TFrameSource FSource;
    QTimer* FFrameTimer;
};
