#pragma once

#include <QOpenGLWidget>
#include <memory>

class TGLScene;
class TGLRenderer;

// The 3D view: shows a scene through the scene's viewer camera. Changes to the scene only mark
// it; the view repaints once when Qt next handles paint events, however many marks came in.
class TGLSceneViewer : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit TGLSceneViewer(TGLScene& Scene, QWidget* Parent = nullptr);
    ~TGLSceneViewer() override;

    TGLScene& Scene() const { return FScene; }

protected:
    // Throws EOpenGLError "Need at least OpenGL version 1.1" when the context offers less.
    void initializeGL() override;
    void resizeGL(int W, int H) override;
    void paintGL() override;

private:
    void ReleaseGL();

    TGLScene& FScene;
    std::unique_ptr<TGLRenderer> FRenderer;
};
