/*
 * Drives a real window to check that Smooth Motion is on by default, that a choice made in the
 * menu survives into the next window, and that it changes how many pictures the 3D view draws per
 * timer tick. The fixture clears the stored settings before each test, so a test sees only what it
 * stored itself. The rate test wraps the window's timer handler and counts swapped frames against
 * ticks while a song plays.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTest>
#include <memory>

#include "tests/support/WindowUnderTest.h"
#include "app/SmoothView.h"

namespace {

const QString DemoSong = QStringLiteral(RUVO_BIN_DIR "/demo.mid");

class SmoothMotionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Open();
    }
    void Open() {
        // The old window is destroyed before the new one is built; a plain assignment would
        // construct the new one while the old still lived.
        Window.reset();
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    std::unique_ptr<TWindowUnderTest> Window;
};

TEST_F(SmoothMotionWindow, OnByDefaultAndRememberedWhenChosenInTheMenu) {
    QAction* Item = Window->SmoothView->Item();
    EXPECT_TRUE(Window->View1->actions().contains(Item));
    EXPECT_TRUE(Item->isCheckable());
    EXPECT_TRUE(Item->isChecked());
    Item->trigger();
    EXPECT_FALSE(Item->isChecked());
    Open();
    EXPECT_FALSE(Window->SmoothView->Item()->isChecked()) << "the choice outlives the window";
    // --classic: off for the one run, the remembered choice kept.
    Window->SmoothView->Item()->trigger();
    // The stored choice is on again by now, so the next window can only come up checked if this
    // call left the store alone.
    Window->SmoothView->SetOn(false, false);
    Open();
    EXPECT_TRUE(Window->SmoothView->Item()->isChecked());
}

struct TRateCase {
    const char* Name;
    int Mode;
    bool Smooth;
    double AtLeast, AtMost;  // pictures of the 3D view per tick while the song plays
};

// WithParamInterface rather than TestWithParam, because the fixture already brings in
// testing::Test.
class PicturesPerTick : public SmoothMotionWindow,
                        public ::testing::WithParamInterface<TRateCase> {};

// About six pictures a tick with Smooth Motion, one without. The bounds leave room for a
// loaded machine: half the pictures may be lost before the smooth case fails.
TEST_P(PicturesPerTick, WhilePlaying) {
    auto* Viewer = qobject_cast<QOpenGLWidget*>(Window->GLSceneViewer1);
    ASSERT_NE(Viewer, nullptr) << "no OpenGL view";
    QAction* Items[] = {Window->Sphere1, Window->N6arc1, Window->RotateSphere1, Window->Flare1};
    // Mode counts from 1, so mode 4 triggers Items[3], Flare1.
    Items[GetParam().Mode - 1]->trigger();
    Window->SmoothView->SetOn(GetParam().Smooth, false);
    int Pictures = 0, Ticks = 0;
    bool Counting = false;
    QObject::connect(Viewer, &QOpenGLWidget::frameSwapped, Window.get(),
                     [&] { Pictures += Counting; });
    const auto Tick = Window->Timer1.OnTimer;
    // The window's own handler still runs first, so playback goes on; Counting adds 0 or 1, which
    // leaves ticks outside the measured stretch out.
    Window->Timer1.OnTimer = [&, Tick](TAsyncTimer* Sender) {
        Tick(Sender);
        Ticks += Counting;
    };
    Window->OpenSong(DemoSong);
    ASSERT_TRUE(Window->Song.FileLoaded);
    Window->Play1->trigger();
    // From a second in, when the first notes are under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Song.SongTime >= 1000; }, 10000));
    Counting = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ticks >= 20; }, 10000));
    Counting = false;
    Window->Stop1->trigger();
    // Ticks is at least 20 here, so the division is defined: 120 pictures over 20 ticks give 6,
    // inside the smooth bounds of 3 to 7.
    const double PerTick = double(Pictures) / Ticks;
    EXPECT_GE(PerTick, GetParam().AtLeast);
    EXPECT_LE(PerTick, GetParam().AtMost);
}

INSTANTIATE_TEST_SUITE_P(Modes, PicturesPerTick,
                         ::testing::Values(TRateCase{"FlyingCubeSmooth", 1, true, 3, 7},
                                           TRateCase{"FlyingCubeClassic", 1, false, 0.5, 1.5},
                                           TRateCase{"FlareSmooth", 4, true, 3, 7},
                                           TRateCase{"FlareClassic", 4, false, 0.5, 1.5}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
