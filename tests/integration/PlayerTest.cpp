// The whole program in one process: the real main window, the real open dialog, sequencer
// (on the silent clock), frame clock, visualisations and 3D view, driven as a user would.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QOpenGLWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "midi/MidiError.h"
#include "midi/MidiFile.h"
#include "scene/Camera.h"
#include "scene/GLSceneViewer.h"
#include "tests/support/ModalDrivers.h"

namespace {

QString DemoPath() {
    for (const char* Dir : {RUVO_BIN_DIR, RUVO_SOURCE_DIR "/assets"}) {
        const QString Path = QString::fromUtf8(Dir) + QStringLiteral("/demo.mid");
        if (QFileInfo::exists(Path)) return Path;
    }
    return {};
}

// Lets the event loop run (ticks, paints) until Done holds or the time is up.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > TimeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

int CountChildren(const TWindowUnderTest& Window, TSceneObjectKind Kind) {
    int Count = 0;
    for (const auto& Child : Window.GLScene1.DummyCube1.Children()) Count += Child->Kind() == Kind;
    return Count;
}

int NonBlackPixels(const QImage& Image) {
    int Count = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) Count += (Image.pixel(X, Y) & 0xffffff) != 0;
    return Count;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(DemoPath().isEmpty()) << "demo.mid not found";
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    void TearDown() override {
        // Closing while a song may still be playing must neither crash nor hang.
        if (Window) Window->Close1->trigger();
        Window.reset();
    }

    // File/Open through the real dialog; returns once the open handler has finished.
    void Open(const QString& Path) {
        TDialogDriver Driver;
        Driver.Arm(Path);
        Window->Open1->trigger();
        ASSERT_TRUE(Driver.Seen);
        EXPECT_EQ(Driver.Filters.first(), QStringLiteral("Midi (*.mid *.midi *.rmi *.kar)"));
    }

    // Shortcuts reach only the active window. When a dialog closes, the X server hands the
    // focus back to the window some time later, and on a busy machine a key can come first.
    void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        if (!Window->isActiveWindow()) {
            Window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        }
        QTest::keyClick(Window.get(), Key, Modifiers);
    }

    QImage Screenshot(int Mode) {
        auto* View = qobject_cast<QOpenGLWidget*>(Window->GLSceneViewer1);
        if (!View) return {};
        QImage Image = View->grabFramebuffer();
        QDir().mkpath(QStringLiteral("shots"));
        Image.save(QStringLiteral("shots/mode_%1.png").arg(Mode));
        return Image;
    }

    TSongState& Song() { return Window->Song; }
    TMediaPlayer& Sequencer() { return Window->MediaPlayer1; }

    std::unique_ptr<TWindowUnderTest> Window;
};

TEST_F(Player, OpensPlaysStopsSeeksAndCloses) {
    Open(DemoPath());
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("demo.mid"));
    EXPECT_TRUE(Window->Panel2->isVisible());
    EXPECT_FALSE(Window->ProgresSBarRM->isVisible());
    EXPECT_TRUE(Song().FileLoaded);
    ASSERT_GT(Song().LastNote, 0);
    EXPECT_TRUE(Window->Play1->isEnabled());
    EXPECT_TRUE(Window->Rewind1->isEnabled());
    EXPECT_FALSE(Window->Stop1->isEnabled());
    EXPECT_EQ(Sequencer().Position(), 0);
    EXPECT_FALSE(Sequencer().IsPlaying());

    Press(Qt::Key_Space);
    EXPECT_TRUE(Sequencer().IsPlaying());
    EXPECT_FALSE(Window->Panel2->isVisible());
    EXPECT_FALSE(Window->Play1->isEnabled());
    EXPECT_TRUE(Window->Stop1->isEnabled());
    QTest::qWait(2500);
    // The clock follows the sequencer and has handed notes to the flying cubes.
    const int32_t Position = Sequencer().Position();
    EXPECT_GE(Position, 1500);
    EXPECT_LE(Position, 3500);
    EXPECT_GT(Song().NoteCursor, 0);
    EXPECT_NEAR(Song().SongTime, Position, 600);
    EXPECT_GT(CountChildren(*Window, TSceneObjectKind::Cube), 0);

    Press(Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(Sequencer().IsPlaying());
    EXPECT_TRUE(Window->Play1->isEnabled());
    EXPECT_FALSE(Window->Stop1->isEnabled());
    const int32_t Stopped = Sequencer().Position();
    const int32_t Cursor = Song().NoteCursor;
    QTest::qWait(400);
    EXPECT_EQ(Sequencer().Position(), Stopped);
    EXPECT_EQ(Song().NoteCursor, Cursor);

    Press(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(Window->ProgressBar1->isVisible());
    QProgressBar* Bar = Window->ProgressBar1;
    const int32_t Width = Bar->width();
    const int32_t X = Width * 3 / 5;
    const int32_t Length = Sequencer().Length();
    const int32_t Target = (X * 100 / Width) * Length / 100 / 100 * 100;
    ASSERT_GT(Target, Stopped);
    QTest::mouseClick(Bar, Qt::LeftButton, Qt::NoModifier, QPoint(X, Bar->height() / 2));
    EXPECT_EQ(Song().SongTime, Target);
    EXPECT_GE(Sequencer().Position(), Target);
    EXPECT_LT(Sequencer().Position(), Target + 500);
    EXPECT_TRUE(Sequencer().IsPlaying());
    EXPECT_EQ(Bar->value(), Target * 100 / Length);
    // A seek from the stopped state leaves the menu as it was.
    EXPECT_TRUE(Window->Play1->isEnabled());
    EXPECT_FALSE(Window->Stop1->isEnabled());
    // The pictures go on from the target.
    QTest::qWait(1000);
    EXPECT_GE(Song().SongTime, Target + 500);
    EXPECT_LT(Song().SongTime, Target + 2000);
    ASSERT_GT(Song().NoteCursor, 0);
    EXPECT_GE(Song().NoteTable[Song().NoteCursor - 1].StartTime, Target);

    // A right click hides the bar.
    QTest::mouseClick(Bar, Qt::RightButton, Qt::NoModifier, QPoint(X, Bar->height() / 2));
    EXPECT_FALSE(Bar->isVisible());

    // Closing mid-play stops the song and takes the window down.
    QElapsedTimer Clock;
    Clock.start();
    Window->Close1->trigger();
    EXPECT_FALSE(Window->isVisible());
    EXPECT_FALSE(Sequencer().IsPlaying());
    Window.reset();
    EXPECT_LT(Clock.elapsed(), 3000);
}

TEST_F(Player, EveryModeShowsItsObjectsWhilePlaying) {
    Open(DemoPath());
    Press(Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return Song().NoteCursor > 0; }, 3000));
    const int Lanes = Song().LaneCount - 1;
    ASSERT_GT(Lanes, 0);

    // Jumping cylinder and chaotic sphere: one object per lane, with the mode's camera.
    Press(Qt::Key_2);
    EXPECT_TRUE(Window->N6arc1->isChecked());
    EXPECT_FALSE(Window->Sphere1->isChecked());
    EXPECT_EQ(Song().VisualMode, 2);
    EXPECT_EQ(Window->GLScene1.ViewerCamera(), &Window->GLScene1.GLCamera2);
    EXPECT_EQ(Window->GLScene1.DummyCube1.Count(), Lanes);
    EXPECT_EQ(CountChildren(*Window, TSceneObjectKind::Cylinder), Lanes);
    QTest::qWait(1000);
    EXPECT_GT(NonBlackPixels(Screenshot(2)), 200);

    Press(Qt::Key_3);
    EXPECT_TRUE(Window->RotateSphere1->isChecked());
    EXPECT_EQ(Window->GLScene1.ViewerCamera(), &Window->GLScene1.GLCamera3);
    EXPECT_EQ(CountChildren(*Window, TSceneObjectKind::Sphere), Lanes);
    EXPECT_EQ(Window->GLScene1.DummyCube1.Count(), Lanes);
    QTest::qWait(1000);
    EXPECT_GT(NonBlackPixels(Screenshot(3)), 500);

    // Flare: the core and the lane heads at once; the next ticks' notes grow trails.
    Press(Qt::Key_4);
    EXPECT_TRUE(Window->Flare1->isChecked());
    const int Built = Window->GLScene1.DummyCube1.Count();
    EXPECT_GT(Built, 1);
    ASSERT_TRUE(WaitFor([&] { return Window->GLScene1.DummyCube1.Count() > Built; }, 3000));
    QTest::qWait(500);
    const QImage Flare = Screenshot(4);
    ASSERT_FALSE(Flare.isNull());
    // The core sits at the anchor, in the middle of the picture, in its blue.
    bool BlueCore = false;
    const QPoint Centre = Flare.rect().center();
    for (int Y = Centre.y() - 10; Y <= Centre.y() + 10; ++Y)
        for (int X = Centre.x() - 10; X <= Centre.x() + 10; ++X) {
            const QColor Pixel = Flare.pixelColor(X, Y);
            BlueCore |= Pixel.blue() > 100 && Pixel.blue() > Pixel.red() + 40;
        }
    EXPECT_TRUE(BlueCore);

    // Flying cube: an empty scene at the switch; the notes that follow make cubes.
    Press(Qt::Key_1);
    EXPECT_TRUE(Window->Sphere1->isChecked());
    EXPECT_FALSE(Window->Flare1->isChecked());
    EXPECT_EQ(Window->GLScene1.ViewerCamera(), &Window->GLScene1.GLCamera1);
    EXPECT_EQ(Window->GLScene1.DummyCube1.Count(), 0);
    ASSERT_TRUE(WaitFor([&] { return CountChildren(*Window, TSceneObjectKind::Cube) > 3; }, 3000));
    EXPECT_EQ(CountChildren(*Window, TSceneObjectKind::Cube), Window->GLScene1.DummyCube1.Count());
    EXPECT_GT(NonBlackPixels(Screenshot(1)), 200);
    // Switching never moved the song.
    EXPECT_TRUE(Sequencer().IsPlaying());
}

TEST_F(Player, OpenAtTheStartBuildsTheCurrentModesScene) {
    // Chosen before any song: camera and light, but no lanes yet.
    Press(Qt::Key_3);
    EXPECT_EQ(Song().VisualMode, 3);
    EXPECT_EQ(Window->GLScene1.DummyCube1.Count(), 0);

    Open(DemoPath());
    const int Lanes = Song().LaneCount - 1;
    ASSERT_GT(Lanes, 0);
    EXPECT_EQ(Window->Visuals.BuiltMode(), 3);
    EXPECT_EQ(CountChildren(*Window, TSceneObjectKind::Sphere), Lanes);

    // Opening again while playing stops the song first, and builds afresh at position 0.
    Press(Qt::Key_Space);
    ASSERT_TRUE(Sequencer().IsPlaying());
    QTest::qWait(700);
    Press(Qt::Key_2);
    Open(DemoPath());
    EXPECT_FALSE(Sequencer().IsPlaying());
    EXPECT_EQ(Sequencer().Position(), 0);
    EXPECT_EQ(Song().SongTime, 0);
    EXPECT_EQ(Song().NoteCursor, 0);
    EXPECT_EQ(Window->Visuals.BuiltMode(), 2);
    EXPECT_TRUE(Window->N6arc1->isChecked());
    EXPECT_EQ(CountChildren(*Window, TSceneObjectKind::Cylinder), Lanes);
    EXPECT_EQ(Window->GLScene1.DummyCube1.Count(), Lanes);
    const int32_t Cursor = Song().NoteCursor;
    QTest::qWait(300);
    EXPECT_EQ(Song().NoteCursor, Cursor) << "the clock must wait for Play";
}

TEST_F(Player, ABadFileShowsTheReadersMessageAndThePreviousSongPlaysOn) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    const QString BadPath = Folder.filePath(QStringLiteral("bad.mid"));
    {
        QFile Bad(BadPath);
        ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
        Bad.write("These bytes are anything but a Standard MIDI File, just some text.\n");
    }
    std::string Expected;
    try {
        TMidiFile Reader;
        Reader.SetFilename(BadPath.toStdString());
        Reader.LoadFile();
    } catch (const std::exception& Error) {
        Expected = Error.what();
    }
    ASSERT_FALSE(Expected.empty()) << "the reader took the garbage";

    Open(DemoPath());
    Press(Qt::Key_Space);
    ASSERT_TRUE(Sequencer().IsPlaying());
    QTest::qWait(1000);
    const int32_t LastNote = Song().LastNote;

    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    Open(BadPath);
    ASSERT_TRUE(Catcher.Seen);
    EXPECT_EQ(Catcher.Text.toStdString(),
              "Cannot open \"bad.mid\":\n" + Expected + "\nThis is not a MIDI file.");
    // The window is the loaded song's: its title, no build bar.
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("demo.mid"));
    EXPECT_EQ(Song().SongTitle, "demo.mid");
    EXPECT_FALSE(Window->ProgresSBarRM->isVisible());
    // The previous song was stopped where it stood, and is still there.
    EXPECT_FALSE(Sequencer().IsPlaying());
    EXPECT_TRUE(Song().FileLoaded);
    EXPECT_EQ(Song().LastNote, LastNote);
    EXPECT_TRUE(Window->Play1->isEnabled());
    const int32_t Stopped = Sequencer().Position();
    EXPECT_GT(Stopped, 500);

    Window->Play1->trigger();
    EXPECT_TRUE(Sequencer().IsPlaying());
    const int32_t Cursor = Song().NoteCursor;
    QTest::qWait(1000);
    EXPECT_GT(Sequencer().Position(), Stopped + 500);
    EXPECT_GT(Song().NoteCursor, Cursor);

    // The seek bar seeks (no build bar left below it to take the click).
    Window->Rewind1->trigger();
    ASSERT_TRUE(WaitFor([&] { return Window->ProgressBar1->isVisible(); }, 2000));
    QTest::mouseClick(Window->ProgressBar1, Qt::LeftButton, Qt::NoModifier,
                      QPoint(Window->ProgressBar1->width() / 2, 8));
    EXPECT_NEAR(Sequencer().Position(), Sequencer().Length() / 2, 1000);
}

TEST_F(Player, EveryBuildStartsWithAnEmptyBarAndEveryOpenWithTheSeekBarAtZero) {
    Open(DemoPath());
    Press(Qt::Key_Space);
    Window->Rewind1->trigger();
    ASSERT_TRUE(WaitFor([&] { return Window->ProgressBar1->value() > 0; }, 5000));

    // What the bar holds when the second build shows it, and at each paint; and every value
    // the build sets. Qt paints a window that composes an OpenGL view at most once a frame
    // (a repaint() within a frame of the last one waits for the event loop), so a short
    // build may paint only its end, or not at all: a paint may show any value the build has
    // set, but never one it has not.
    struct TBarEvents : QObject {
        QProgressBar* Bar = nullptr;
        std::vector<std::pair<char, int>> Seen;  // 'S' shown, 'P' painted, 'V' value set
        bool eventFilter(QObject*, QEvent* Event) override {
            if (Event->type() == QEvent::Show) Seen.emplace_back('S', Bar->value());
            if (Event->type() == QEvent::Paint) Seen.emplace_back('P', Bar->value());
            return false;
        }
    } Events;
    Events.Bar = Window->ProgresSBarRM;
    Window->ProgresSBarRM->installEventFilter(&Events);
    const QMetaObject::Connection Set = QObject::connect(
        Window->ProgresSBarRM, &QProgressBar::valueChanged,
        [&](int Value) { Events.Seen.emplace_back('V', Value); });
    Open(DemoPath());
    QObject::disconnect(Set);
    Window->ProgresSBarRM->removeEventFilter(&Events);
    ASSERT_FALSE(Events.Seen.empty());
    EXPECT_EQ(Events.Seen.front().first, 'S');
    EXPECT_LE(Events.Seen.front().second, 0) << "the previous build's end showed first";
    int LastSet = -1;
    for (const auto& [Kind, Value] : Events.Seen) {
        if (Kind == 'V') LastSet = Value;
        if (Kind == 'P') {
            EXPECT_EQ(Value, LastSet) << "a paint showed what the build never set";
        }
    }
    EXPECT_EQ(Window->ProgressBar1->value(), 0);
}

// Counts the paints a widget gets.
struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
        Paints += Event->type() == QEvent::Paint;
        return false;
    }
};

TEST_F(Player, TheBuildBarPaintsWhileTheEventLoopIsBlocked) {
    // As File/Open does it: show the bar, then move it from inside a handler that does not
    // return to the event loop, the build taking its time between the steps.
    TPaintCounter Counter;
    Window->ProgresSBarRM->installEventFilter(&Counter);
    Window->SetBuildBarVisible(true);
    const QRect Bar = Window->ProgresSBarRM->geometry();
    EXPECT_EQ(Bar.height(), 16);
    EXPECT_EQ(Bar.bottom(), Window->centralWidget()->height() - 1);
    for (int32_t Position = 1; Position <= 10; ++Position) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Window->SetBuildBarPosition(Position * 10);
    }
    // A paint may be dropped while the 3D view's last frame is still being shown; the next
    // step then paints the newer value.
    EXPECT_GE(Counter.Paints, 5);
    EXPECT_EQ(Window->ProgresSBarRM->value(), 100);
    Window->ProgresSBarRM->removeEventFilter(&Counter);
    Window->SetBuildBarVisible(false);
}

// Types a key on the X server's keyboard (XTEST), as a user at the desktop would: a window
// manager sees it first and keeps the keys it has taken for itself.
void TypeKey(const char* Key) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QLatin1String(Key)}),
              0)
        << "xdotool";
}

bool WindowManagerRuns() {
    QProcess Probe;
    Probe.start(QStringLiteral("wmctrl"), {QStringLiteral("-m")});
    return Probe.waitForFinished(5000) && Probe.exitCode() == 0;
}

TEST_F(Player, SpaceStopsAPlayingSongAndAltSpaceIsLeftToTheWindowManager) {
    Open(DemoPath());
    const auto Type = [&](const char* Key) {
        if (!Window->isActiveWindow()) {
            Window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        }
        TypeKey(Key);
    };
    Type("space");
    ASSERT_TRUE(WaitFor([&] { return Sequencer().IsPlaying(); }, 3000)) << "Space plays";
    Type("space");
    ASSERT_TRUE(WaitFor([&] { return !Sequencer().IsPlaying(); }, 3000)) << "Space stops";
    EXPECT_TRUE(Window->Play1->isEnabled());
    EXPECT_FALSE(Window->Stop1->isEnabled());
    Type("space");
    ASSERT_TRUE(WaitFor([&] { return Sequencer().IsPlaying(); }, 3000)) << "and plays again";

    Type("alt+space");
    QTest::qWait(500);
    if (WindowManagerRuns()) {
        // The window manager opens its window menu; the song plays on. Esc closes the menu.
        EXPECT_TRUE(Sequencer().IsPlaying()) << "the window manager left Alt+Space to Ruvo";
        TypeKey("Escape");
        QTest::qWait(300);
        Type("space");
        EXPECT_TRUE(WaitFor([&] { return !Sequencer().IsPlaying(); }, 3000));
    } else {
        // Without one, Alt+Space reaches the Stop item.
        EXPECT_TRUE(WaitFor([&] { return !Sequencer().IsPlaying(); }, 3000));
    }

    // In the window itself Alt+Space still stops.
    Press(Qt::Key_Space);
    ASSERT_TRUE(Sequencer().IsPlaying());
    Press(Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(Sequencer().IsPlaying());
}

TEST_F(Player, AnUnusableOpenGLIsShownOnce) {
    auto* Viewer = Window->findChild<TGLSceneViewer*>();
    ASSERT_NE(Viewer, nullptr);
    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    emit Viewer->OpenGLFailed(QStringLiteral("Need at least OpenGL version 1.1"));
    // Shown after the paint machinery that reports it has returned.
    EXPECT_FALSE(Catcher.Seen);
    ASSERT_TRUE(WaitFor([&] { return Catcher.Seen; }, 3000));
    EXPECT_EQ(Catcher.Text, QStringLiteral("Need at least OpenGL version 1.1"));
}

}  // namespace

int main(int argc, char** argv) {
    // No sound device is needed: the song runs on the silent real-time clock.
    setenv("RUVO_SILENT_AUDIO", "1", 1);
    TGLSceneViewer::SetDefaultSurfaceFormat();

    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
