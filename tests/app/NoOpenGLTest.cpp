// A machine where Qt can create no OpenGL context at all: the X connection is given no GL
// integration, as on a display without GLX or EGL.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLWidget>
#include <QTest>
#include <QRect>

#include "tests/support/WindowUnderTest.h"
#include "tests/support/ModalDrivers.h"

namespace {

TEST(NoOpenGL, TheWindowShowsABlackViewAndSaysWhy) {
    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    TWindowUnderTest Window;
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Catcher.Seen; }, 5000));
    EXPECT_EQ(Catcher.Title, QStringLiteral("Ruvo"));
    EXPECT_EQ(Catcher.Text, QStringLiteral("Cannot use OpenGL: no OpenGL context can be created "
                                           "here. The 3D view stays black."));

    EXPECT_EQ(qobject_cast<QOpenGLWidget*>(Window.GLSceneViewer1), nullptr);
    const QImage View = Window.GLSceneViewer1->grab().toImage();
    ASSERT_FALSE(View.isNull());
    // The how-to-open hint is a label of its own over the view: everything else is black.
    QRect Hint;
    for (const QWidget* Child : Window.GLSceneViewer1->findChildren<QWidget*>())
        if (Child->isVisible()) Hint = Hint.united(Child->geometry());
    int NotBlack = 0;
    for (int Y = 0; Y < View.height(); ++Y)
        for (int X = 0; X < View.width(); ++X)
            NotBlack += !Hint.contains(X, Y) && (View.pixel(X, Y) & 0xffffff) != 0;
    EXPECT_EQ(NotBlack, 0);

    // The rest of the window works on.
    Window.ZoomIn1->trigger();
    EXPECT_EQ(Window.size(), QSize(540, 438));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
