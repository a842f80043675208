#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSurfaceFormat>
#include <cstring>

#include <dlfcn.h>
#include <link.h>

#include "scene/GLScene.h"
#include "scene/GLSceneViewer.h"

namespace {

// Counts the frames the view paints.
class TCountingViewer : public TGLSceneViewer {
public:
    using TGLSceneViewer::TGLSceneViewer;
    int Paints = 0;

protected:
    void paintGL() override {
        ++Paints;
        TGLSceneViewer::paintGL();
    }
};

// Runs the event loop until Done() holds or a second has passed.
template <typename F>
bool ProcessUntil(F Done) {
    QElapsedTimer T;
    T.start();
    while (!Done() && T.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return Done();
}

void Settle() {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The GL driver is unloaded when the display closes, after which the leak checker can no longer
// name it and the suppressions for the driver's own leftovers would miss. Keep it loaded.
void PinGLDriver() {
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t, void*) {
            if (Info->dlpi_name && std::strstr(Info->dlpi_name, "_dri.so"))
                dlopen(Info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

int LitPixels(const QImage& Image) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (qGray(Image.pixel(X, Y)) > 0) ++N;
    return N;
}

TEST(GLSceneViewer, ShowsTheSceneAndRepaintsOncePerBurstOfChanges) {
    TGLScene Scene;
    TCountingViewer Viewer(Scene);
    Viewer.resize(320, 240);
    Viewer.show();
    ASSERT_TRUE(ProcessUntil([&] { return Viewer.Paints > 0; })) << "the view never painted";
    EXPECT_TRUE(Viewer.OpenGLError().isEmpty()) << Viewer.OpenGLError().toStdString();
    PinGLDriver();
    EXPECT_EQ(LitPixels(Viewer.grabFramebuffer()), 0) << "no children: all black";
    Settle();

    // Many changes in one handler: one repaint.
    const int Before = Viewer.Paints;
    TSphere* Sphere = Scene.DummyCube1.AddNewChild<TSphere>();
    for (int I = 0; I < 50; ++I) Sphere->SetRadius(1 + I * 0.01f);
    Scene.GLLightSource1.Position.SetY(20);
    EXPECT_EQ(Viewer.Paints, Before) << "a change never draws by itself";
    ASSERT_TRUE(ProcessUntil([&] { return Viewer.Paints > Before; }));
    Settle();
    EXPECT_EQ(Viewer.Paints, Before + 1);
    const QImage FromCamera1 = Viewer.grabFramebuffer();
    EXPECT_GT(LitPixels(FromCamera1), 1000) << "the sphere shows";

    // Switching the camera repaints through the new one.
    Sphere->Position.SetX(2);
    Settle();
    const QImage Moved = Viewer.grabFramebuffer();
    const int BeforeSwitch = Viewer.Paints;
    Scene.SetViewerCamera(&Scene.GLCamera4);
    ASSERT_TRUE(ProcessUntil([&] { return Viewer.Paints > BeforeSwitch; }));
    EXPECT_NE(Viewer.grabFramebuffer(), Moved);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QApplication App(argc, argv);
    return RUN_ALL_TESTS();
}
