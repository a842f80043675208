/*
 * Drives the application's real widgets and checks what a user would see: sizes, menus, layout,
 * messages, help, splash screen and pictures. The MainWindow fixture shows a new window for each
 * of its tests, and the tables of cases feed parameterized tests that run once per row. Modal
 * boxes block the code that opens them, so the tests arrange beforehand what shall happen while a
 * box is open. Window managers and timers answer late, which is why many checks first wait or poll
 * through the event loop. The main function at the end creates the one QApplication that all of
 * this needs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "app/About.h"
#include "app/BannerLabel.h"
#include "app/ClickableLabel.h"
#include "app/ErrorGuard.h"
#include "app/HelpWindow.h"
#include "app/JpegImage.h"
#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "app/MousePress.h"
#include "app/Splash.h"
#include "app/WindowZoom.h"
#include "tests/support/ModalDrivers.h"

namespace {

// RUVO_BIN_DIR has to be a string literal, since the compiler joins it with the slash. Name is
// read as Latin-1, so an asset name with other characters would not be found.
QString AssetPath(const char* Name) {
    return QStringLiteral(RUVO_BIN_DIR "/") + QLatin1String(Name);
}

// Centred on its screen's available area; the window manager's frame may move the window by
// its own size.
void ExpectCentred(const QWidget& Window) {
    const QRect Area = Window.screen()->availableGeometry();
    const QSize Frame = Window.frameGeometry().size() - Window.size();
    const QPoint Off = Window.geometry().center() - Area.center();
    // Two pixels allow for the rounding of the two centres, and the frame's total extent is added
    // to that. A frame that adds 10 x 30 pixels allows an offset of 12 across and 32 down; without
    // a frame only the two pixels remain.
    EXPECT_LE(std::abs(Off.x()), 2 + Frame.width()) << Window.objectName().toStdString();
    EXPECT_LE(std::abs(Off.y()), 2 + Frame.height()) << Window.objectName().toStdString();
}

class MainWindow : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests may count on a window
    // that is already on the screen, with its layout and geometry in place.
    void SetUp() override {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }
    TWindowUnderTest Window;
};

// ---- Window size arithmetic -------------------------------------------------------------

struct TZoomCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores. The other case tables here use their Name the same way.
    const char* Name;
    int (*Zoom)(int);
    int From;
    int To;
};

class ZoomArithmetic : public ::testing::TestWithParam<TZoomCase> {};

TEST_P(ZoomArithmetic, RoundsTheExtendedResultToEven) {
    EXPECT_EQ(GetParam().Zoom(GetParam().From), GetParam().To);
}

// A step is a factor of 1.2, rounded to whole pixels: 648 * 1.2 = 777.6 gives 778, and 526 / 1.2 =
// 438.3 gives 438. 201 / 1.2 = 167.5 lies halfway and goes to the even 168.
const TZoomCase ZoomCases[] = {
    {"OutWidth648", ZoomedOutSize, 648, 778},    {"OutHeight526", ZoomedOutSize, 526, 631},
    {"OutWidth1199", ZoomedOutSize, 1199, 1439}, {"InWidth648", ZoomedInSize, 648, 540},
    {"InHeight526", ZoomedInSize, 526, 438},     {"InWidth201TieToEven", ZoomedInSize, 201, 168},
    {"InWidth174", ZoomedInSize, 174, 145},      {"OutWidth5TieToEven", ZoomedOutSize, 5, 6},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ZoomArithmetic, ::testing::ValuesIn(ZoomCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The limits look at the size before the step, so the result may lie beyond them: 1199 may still
// grow, to 1439, and 201 may still shrink, to 168. At exactly 1200 or 200 the step is refused.
TEST(ZoomLimits, AreTestedBeforeScaling) {
    EXPECT_TRUE(CanZoomOut(1199));
    EXPECT_FALSE(CanZoomOut(1200));
    EXPECT_FALSE(CanZoomOut(1439));
    EXPECT_TRUE(CanZoomIn(201));
    EXPECT_FALSE(CanZoomIn(200));
    EXPECT_FALSE(CanZoomIn(168));
}

TEST_F(MainWindow, ZoomCommandsResizeTheWindowAndTheCameras) {
    EXPECT_EQ(Window.size(), QSize(648, 526));
    Window.ZoomOut1->trigger();
    EXPECT_EQ(Window.size(), QSize(778, 631));
    // The cameras follow every size change.
    TGLScene Reference;
    // A second scene, given the new width directly, supplies the expected focal length. The test
    // thus holds for whatever formula the scene uses, and checks only that the window passed its
    // width on.
    Reference.SetFocalLengthFromWidth(778);
    EXPECT_EQ(Window.GLScene1.GLCamera3.FocalLength(), Reference.GLCamera3.FocalLength());

    Window.N1001->trigger();
    EXPECT_EQ(Window.size(), QSize(648, 526));
    Window.ZoomIn1->trigger();
    EXPECT_EQ(Window.size(), QSize(540, 438));

    // From a width of 1199 a step would reach 1439: wider than the test screen, so no step.
    ASSERT_LT(Window.screen()->availableGeometry().width(), 1439) << "a 1280 x 1024 screen";
    // CanZoomOut allows a step from 1199, so only the screen's width can refuse this one. That is
    // why the screen is checked first: on one with room for 1439 the window would grow.
    Window.resize(1199, 526);
    Window.ZoomOut1->trigger();
    EXPECT_EQ(Window.size(), QSize(1199, 526));

    Window.resize(201, 526);
    Window.ZoomIn1->trigger();
    EXPECT_EQ(Window.size(), QSize(168, 438));
    // At a width of 200 the whole step is refused, the height included: it stays at 526, whereas
    // the step from 201 took it to 438.
    Window.resize(200, 526);
    Window.ZoomIn1->trigger();
    EXPECT_EQ(Window.size(), QSize(200, 526));

    // The keys reach the items while the window has the focus.
    Window.activateWindow();
    // Activation is granted by the window system some time after the request. A key sent before
    // that could miss the menu shortcuts, which work only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    QTest::keyClick(&Window, Qt::Key_0);
    EXPECT_EQ(Window.size(), QSize(648, 526));
    QTest::keyClick(&Window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Window.size(), QSize(778, 631));
}

TEST_F(MainWindow, ZoomOutKeepsTheWholeFrameOnTheScreen) {
    const QRect Area = Window.screen()->availableGeometry();
    // Let the window manager frame it first: the frame counts.
    QTest::qWait(200);
    // By the factor of 1.2 the width can go from 648 to 778, 934, 1121 and 1345, where CanZoomOut
    // refuses. Fifteen triggers therefore go on well after the last possible step, and show that
    // further ones do no harm. The pause lets the window manager apply each change before the next
    // one is measured against the screen.
    for (int Step = 0; Step < 15; ++Step) {
        Window.ZoomOut1->trigger();
        QTest::qWait(50);
    }
    QTest::qWait(200);
    const QSize Frame = Window.frameGeometry().size() - Window.size();
    // Makes sure that steps were taken at all. On a small screen, a window that never grew could
    // also meet the checks below.
    EXPECT_GT(Window.width(), 648);
    // It stopped at the last size that fits, and moved back inside: close button included.
    EXPECT_TRUE(ZoomedOutSize(Window.width()) + Frame.width() > Area.width() ||
                ZoomedOutSize(Window.height()) + Frame.height() > Area.height());
    EXPECT_TRUE(Area.contains(Window.frameGeometry()))
        << "frame " << Window.frameGeometry().x() << "," << Window.frameGeometry().y() << " "
        << Window.frameGeometry().width() << "x" << Window.frameGeometry().height();
}

// Long texts in the banner (a lost MIDI input, a long file name) wrap or shrink to fit the
// default window; a short title keeps the banner's own font.
TEST_F(MainWindow, BannerTextFitsTheBanner) {
    Window.SetBannerVisible(true);
    const struct {
        QString Text;
        bool FullSize;
    } Cases[] = {
        {QStringLiteral("demo.mid"), true},
        {QStringLiteral("MIDI input \"ruvo-test-keys-12345:keys\" is gone; live input is off"),
         false},
        {QStringLiteral("an_unusually_long_file_name_without_any_spaces_at_all_0123456789.mid"),
         false},
    };
    // The same window shows all the texts in turn, so a font shrunk for one text must not stay for
    // the next. A new case belongs in the table above, with FullSize telling whether it fits at
    // the banner's own 31 pixels.
    for (const auto& Case : Cases) {
        Window.SetBannerText(Case.Text.toStdString());
        QTest::qWait(50);
        const auto* Banner = qobject_cast<TBannerLabel*>(Window.Label1);
        ASSERT_NE(Banner, nullptr);
        const QFont Font = Banner->FittedFont();
        const QRect Room = Banner->contentsRect();
        // Measures the text anew in the font the label chose, instead of relying on the label's
        // own result. Wrapping anywhere matters for the file name without spaces, which offers no
        // word boundary to break at.
        const QRect Needs = QFontMetrics(Font).boundingRect(
            Room, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, Case.Text);
        EXPECT_TRUE(Room.contains(Needs)) << Case.Text.toStdString();
        // Compares two truth values, so it fails both ways: when a short title is shrunk, and when
        // a long text keeps 31 pixels. The next check sets the lower end, since a text nobody can
        // read would fit as well.
        EXPECT_EQ(Font.pixelSize() == 31, Case.FullSize) << Case.Text.toStdString();
        EXPECT_GE(Font.pixelSize(), 8) << Case.Text.toStdString();
    }
}

// ---- The window at start ----------------------------------------------------------------

struct TItemCase {
    // Name and Menu are object names, looked up with findChild, so renaming an object breaks its
    // row even when the caption stays. Caption includes the ampersand that marks the mnemonic.
    const char* Name;
    const char* Menu;
    const char* Caption;
    QKeySequence Shortcut;
    bool Enabled;
    bool Checkable;
    bool Checked;
};

// The window comes from MainWindow, which is already a gtest Test. The parameter is therefore
// added through WithParamInterface; TestWithParam would bring in Test a second time.
class MenuItem : public MainWindow, public ::testing::WithParamInterface<TItemCase> {};

TEST_P(MenuItem, HasItsCaptionShortcutAndState) {
    const TItemCase& Case = GetParam();
    auto* Item = Window.findChild<QAction*>(QLatin1String(Case.Name));
    ASSERT_NE(Item, nullptr);
    auto* Menu = Window.findChild<QMenu*>(QLatin1String(Case.Menu));
    ASSERT_NE(Menu, nullptr);
    EXPECT_TRUE(Menu->actions().contains(Item));
    EXPECT_EQ(Item->text(), QString::fromUtf8(Case.Caption));
    EXPECT_EQ(Item->shortcut(), Case.Shortcut);
    EXPECT_EQ(Item->isEnabled(), Case.Enabled);
    EXPECT_EQ(Item->isCheckable(), Case.Checkable);
    EXPECT_EQ(Item->isChecked(), Case.Checked);
}

// The state right after the start, before a song is loaded: Play, Stop and Rewind are disabled,
// and of the four visualisations only Sphere1 is checked.
const TItemCase ItemCases[] = {
    {"Open1", "File1", "Open", QKeySequence(Qt::Key_F3), true, false, false},
    {"Close1", "File1", "&Close", QKeySequence(), true, false, false},
    {"Sphere1", "Visualisation1", "Flying cube", QKeySequence(Qt::Key_1), true, true, true},
    {"N6arc1", "Visualisation1", "Jumping cylinder", QKeySequence(Qt::Key_2), true, true, false},
    {"RotateSphere1", "Visualisation1", "Chaotic Sphere", QKeySequence(Qt::Key_3), true, true,
     false},
    {"Flare1", "Visualisation1", "Flare", QKeySequence(Qt::Key_4), true, true, false},
    {"ZoomIn1", "View1", "Zoom &In", QKeySequence(Qt::CTRL | Qt::Key_I), true, false, false},
    {"ZoomOut1", "View1", "Zoom &Out", QKeySequence(Qt::CTRL | Qt::Key_O), true, false, false},
    {"N1001", "View1", "100%", QKeySequence(Qt::Key_0), true, false, false},
    {"Play1", "Realtime1", "Play", QKeySequence(Qt::Key_Space), false, false, false},
    {"Stop1", "Realtime1", "Stop", QKeySequence(Qt::ALT | Qt::Key_Space), false, false, false},
    {"Rewind1", "Realtime1", "Rewind", QKeySequence(Qt::CTRL | Qt::Key_R), false, false, false},
    {"About1", "Help1", "About ...", QKeySequence(), true, false, false},
    {"RuvoHelp1", "Help1", "Ruvo Help", QKeySequence(Qt::Key_F1), true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Start, MenuItem, ::testing::ValuesIn(ItemCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MainWindow, MenuBarHoldsTheMenusInOrder) {
    QStringList Top;
    for (QAction* Item : Window.menuBar()->actions()) Top << Item->text();
    EXPECT_EQ(Top, QStringList({"File", "View", "Realtime", "Help"}));
    QStringList View;
    for (QAction* Item : Window.View1->actions()) View << Item->text();
    // The whole list is compared, so a new, moved or renamed View entry has to be entered here
    // too.
    EXPECT_EQ(View, QStringList({"Visualisation", "Zoom &In", "Zoom &Out", "100%", "&Smooth Motion",
                                 "Lyrics", "Playlist", "Tracks", "Full Screen"}));
    EXPECT_EQ(Window.View1->actions().first()->menu(), Window.Visualisation1);
}

TEST_F(MainWindow, VisualisationItemsAreOneRadioGroup) {
    Window.RotateSphere1->trigger();
    EXPECT_TRUE(Window.RotateSphere1->isChecked());
    EXPECT_FALSE(Window.Sphere1->isChecked());
    Window.RotateSphere1->trigger();  // choosing the checked one again keeps it checked
    EXPECT_TRUE(Window.RotateSphere1->isChecked());
}

TEST_F(MainWindow, StartsWithOnlyTheViewAndItsState) {
    EXPECT_EQ(Window.windowTitle(), QStringLiteral("Ruvo"));
    EXPECT_EQ(Window.objectName(), QStringLiteral("Ruvo1"));
    // SetUp has shown the window, so a child that is not visible here is hidden itself, not merely
    // through its parent.
    EXPECT_FALSE(Window.Panel2->isVisible());
    EXPECT_FALSE(Window.ProgressBar1->isVisible());
    EXPECT_FALSE(Window.ProgresSBarRM->isVisible());
    EXPECT_TRUE(Window.GLSceneViewer1->isVisible());
    // With the banner and both bars hidden, nothing takes room from the view, and it fills the
    // central widget.
    EXPECT_EQ(Window.GLSceneViewer1->geometry(), Window.centralWidget()->rect());
    EXPECT_EQ(Window.Song.VisualMode, 1);
    EXPECT_FALSE(Window.Song.FileLoaded);
    EXPECT_FALSE(Window.Timer1.Enabled());
    EXPECT_EQ(Window.Timer1.Interval(), 100);
    EXPECT_EQ(Window.Timer1.ThreadPriority(), TThreadPriority::tpTimeCritical);
    EXPECT_EQ(Window.HelpFile, QApplication::applicationDirPath() + QStringLiteral("/Rh.hlp"));
    for (QProgressBar* Bar : {Window.ProgressBar1, Window.ProgresSBarRM}) {
        EXPECT_EQ(Bar->minimum(), 0);
        EXPECT_EQ(Bar->maximum(), 100);
    }
    EXPECT_TRUE(Window.Label1->font().italic());
    EXPECT_EQ(Window.Label1->font().pixelSize(), 31);
    EXPECT_EQ(Window.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(MainWindow, BannerOnTopAndSeekBarAboveBuildBar) {
    Window.SetBannerText("song.mid");
    Window.SetBannerVisible(true);
    Window.SetSeekBarVisible(true);
    Window.SetBuildBarVisible(true);
    // Layout changes may wait in the event queue, and geometry read before they run could still be
    // the old one.
    QApplication::processEvents();
    const QRect Client = Window.centralWidget()->rect();
    const QRect Banner = Window.Panel2->geometry();
    const QRect View = Window.GLSceneViewer1->geometry();
    const QRect Seek = Window.ProgressBar1->geometry();
    const QRect Build = Window.ProgresSBarRM->geometry();
    // The banner takes 41 pixels at the top and the bars 16 each at the bottom. In a client area
    // 500 high the build bar starts at 484, the seek bar at 468, and the view gets 500 - 41 - 32 =
    // 427.
    EXPECT_EQ(Banner, QRect(0, 0, Client.width(), 41));
    EXPECT_EQ(Build, QRect(0, Client.height() - 16, Client.width(), 16));
    EXPECT_EQ(Seek, QRect(0, Client.height() - 32, Client.width(), 16));
    EXPECT_EQ(View, QRect(0, 41, Client.width(), Client.height() - 41 - 32));
    EXPECT_EQ(Window.Label1->text(), QStringLiteral("song.mid"));
    EXPECT_TRUE(Window.SeekBarVisible());
}

TEST_F(MainWindow, OpenDialogListsMidiFilesInAnyCase) {
    std::unique_ptr<QFileDialog> Dialog = Window.CreateOpenDialog();
    EXPECT_EQ(Dialog->nameFilters().first(), QStringLiteral("Midi (*.mid *.midi *.rmi *.kar)"));
    // Without this flag Qt matches name filters regardless of case, so SONG.MID is listed under
    // *.mid as well.
    EXPECT_FALSE(Dialog->filter().testFlag(QDir::CaseSensitive));
}

TEST_F(MainWindow, ActivationKeepsThePicturesOfAPlayingSongMoving) {
    int Ticks = 0;
    // Counting replaces the window's own tick handler, so the test sees the timer alone, without
    // any drawing.
    Window.Timer1.OnTimer = [&Ticks](TAsyncTimer*) { ++Ticks; };
    Window.SetTimerEnabled(true);
    // As when the About box or the splash screen gives the focus back.
    QEvent Activate(QEvent::WindowActivate);
    QApplication::sendEvent(&Window, &Activate);
    EXPECT_TRUE(Window.Timer1.Enabled());
    // Enabled alone would not show that ticks still arrive. At the timer's 100 ms two of them take
    // about 200 ms; the 3000 ms only bound the wait on a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Ticks >= 2; }, 3000));
}

// ---- Seek bar presses -------------------------------------------------------------------

struct TPressCase {
    const char* Name;
    QEvent::Type Type;
    Qt::MouseButton Button;
    Qt::MouseButtons Held;  // buttons down besides the pressed one
    Qt::KeyboardModifiers Keys;
    TMouseButton WantButton;
    TShiftState WantShift;
};

class SeekBarPress : public ::testing::TestWithParam<TPressCase> {};

TEST_P(SeekBarPress, GivesButtonAndShiftState) {
    const TPressCase& Case = GetParam();
    const QPointF At(37, 5);
    // Qt counts the pressed button among those held down, so the event is built with both.
    // LeftWhileRightHeld thus carries left and right, and its shift state must name both, while
    // Button names only the left one.
    const QMouseEvent Event(Case.Type, At, At, Case.Button, Case.Button | Case.Held, Case.Keys);
    const TMousePress Press = MousePressOf(Event);
    EXPECT_EQ(Press.Button, Case.WantButton);
    EXPECT_EQ(Press.Shift, Case.WantShift);
    EXPECT_EQ(Press.X, 37);
    EXPECT_EQ(Press.Y, 5);
}

// A double click adds ssDouble to the button's own flag. The back button has no counterpart in
// TMouseButton's cases here and is expected to count as the middle one.
const TPressCase PressCases[] = {
    {"Left", QEvent::MouseButtonPress, Qt::LeftButton, {}, {}, TMouseButton::mbLeft, ssLeft},
    {"Right", QEvent::MouseButtonPress, Qt::RightButton, {}, {}, TMouseButton::mbRight, ssRight},
    {"Middle",
     QEvent::MouseButtonPress,
     Qt::MiddleButton,
     {},
     {},
     TMouseButton::mbMiddle,
     ssMiddle},
    {"LeftWithShift",
     QEvent::MouseButtonPress,
     Qt::LeftButton,
     {},
     Qt::ShiftModifier,
     TMouseButton::mbLeft,
     ssLeft | ssShift},
    {"RightWithCtrlAlt",
     QEvent::MouseButtonPress,
     Qt::RightButton,
     {},
     Qt::ControlModifier | Qt::AltModifier,
     TMouseButton::mbRight,
     ssRight | ssCtrl | ssAlt},
    {"LeftWhileRightHeld",
     QEvent::MouseButtonPress,
     Qt::LeftButton,
     Qt::RightButton,
     {},
     TMouseButton::mbLeft,
     ssLeft | ssRight},
    {"LeftDoubleClick",
     QEvent::MouseButtonDblClick,
     Qt::LeftButton,
     {},
     {},
     TMouseButton::mbLeft,
     ssLeft | ssDouble},
    {"BackButton",
     QEvent::MouseButtonPress,
     Qt::BackButton,
     {},
     {},
     TMouseButton::mbMiddle,
     ssMiddle},
};

INSTANTIATE_TEST_SUITE_P(Presses, SeekBarPress, ::testing::ValuesIn(PressCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ---- Errors -------------------------------------------------------------------------------

TEST_F(MainWindow, ErrorInAHandlerIsShownAndTheProgramGoesOn) {
    TMessageBoxCatcher Catcher;
    // Armed before the error, because the message box holds up Guarded until it is closed; a
    // catcher armed afterwards would come too late.
    Catcher.Arm();
    bool After = false;
    Guarded(&Window, [] { throw std::runtime_error("Read beyond end of file"); });
    // Reached only when Guarded keeps the exception to itself. One that got through would leave
    // the test body at once.
    After = true;
    EXPECT_TRUE(Catcher.Seen);
    EXPECT_EQ(Catcher.Title, QStringLiteral("Ruvo"));
    EXPECT_EQ(Catcher.Text, QStringLiteral("Read beyond end of file"));
    EXPECT_TRUE(After);
}

TEST_F(MainWindow, ErrorThatEndsTheTimerIsShown) {
    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    int Ticks = 0;
    Window.Timer1.OnTimer = [&Ticks](TAsyncTimer*) {
        ++Ticks;
        throw std::runtime_error("Frame failed");
    };
    Window.Timer1.SetEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Catcher.Seen; }, 5000));
    EXPECT_EQ(Catcher.Text, QStringLiteral("Frame failed"));
    // Three more intervals of 100 ms, in which a timer still running would tick again. The count
    // must stay at 1: the first error ends the timer, or the user would get one box after another.
    QTest::qWait(300);
    EXPECT_EQ(Ticks, 1);
}

// ---- Help -------------------------------------------------------------------------------

TEST_F(MainWindow, HelpShowsTheHelpFile) {
    QTemporaryDir Folder;
    ASSERT_TRUE(Folder.isValid());
    QFile Help(Folder.filePath("Rh.hlp"));
    ASSERT_TRUE(Help.open(QIODevice::WriteOnly));
    Help.write("<html><body><h1>Opening a song</h1><p>Press F3.</p></body></html>");
    // Closing writes out the buffered text, so it must come before the help window reads the file.
    Help.close();
    Window.HelpFile = Help.fileName();
    Window.RuvoHelp1->trigger();
    ASSERT_NE(Window.HelpWindow(), nullptr);
    EXPECT_TRUE(Window.HelpWindow()->isVisible());
    // The plain text has no tags, and heading and paragraph are separate blocks, hence the line
    // break between them. Raw HTML shown as text would fail here.
    EXPECT_EQ(Window.HelpWindow()->Browser->toPlainText(),
              QStringLiteral("Opening a song\nPress F3."));
    ExpectCentred(*Window.HelpWindow());

    // Esc closes it.
    THelpWindow& Shown = *Window.HelpWindow();
    Shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Shown));
    // The key goes to the browser inside the window, where the focus is when a user reads, so this
    // also covers Esc getting from there to the window.
    QTest::keyClick(Shown.Browser, Qt::Key_Escape);
    EXPECT_FALSE(Shown.isVisible());
}

TEST_F(MainWindow, ShippedHelpFileIsTheUsersGuide) {
    Window.HelpFile = AssetPath("Rh.hlp");
    Window.RuvoHelp1->trigger();
    ASSERT_NE(Window.HelpWindow(), nullptr);
    const QString Text = Window.HelpWindow()->Browser->toPlainText();
    // These names also appear in the menus and are searched for with their exact case. Whoever
    // renames a menu item has to change the help file and this list together.
    for (const char* Topic : {"File > Open", "Flying cube", "Jumping cylinder", "Chaotic Sphere",
                              "Flare", "left click", "right click", "Rewind"})
        EXPECT_TRUE(Text.contains(QLatin1String(Topic))) << Topic;
    // What was added around the first version, with its menu item and its keys.
    for (const char* Topic :
         {"File > Export Video...", "frames a second", "1920 x 1080", "Realtime > Volume Up",
          "Realtime > Volume Down", "+ / -", "limiter", "Realtime > MIDI Input", "Ruvo:Ruvo",
          "Realtime > MIDI Output", "Built-in synthesizer", "--midi-in", "--volume"})
        EXPECT_TRUE(Text.contains(QLatin1String(Topic))) << Topic;
}

TEST_F(MainWindow, MissingHelpFileGivesAMessage) {
    Window.HelpFile = QStringLiteral("/nonexistent/Rh.hlp");
    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    Window.RuvoHelp1->trigger();
    EXPECT_TRUE(Catcher.Seen);
    // The message must name the path that was tried, so that the user can tell which file is
    // missing.
    EXPECT_TRUE(Catcher.Text.contains(QStringLiteral("/nonexistent/Rh.hlp")))
        << Catcher.Text.toStdString();
}

// ---- Splash screen and About box --------------------------------------------------------

TEST(SplashScreen, ShowsItsPictureAndHidesOnAClick) {
    TSplashScreen Splash;
    Splash.ShowNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Splash));
    EXPECT_EQ(Splash.size(), QSize(308, 202));
    EXPECT_TRUE(Splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(Splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The picture leaves a border of 4 pixels at the sides and 1 above and below: 4 + 300 + 4 =
    // 308 and 1 + 200 + 1 = 202, the size of the splash screen.
    EXPECT_EQ(Splash.Image1->geometry(), QRect(4, 1, 300, 200));
    EXPECT_EQ(Splash.Image1->pixmap().size(), QSize(300, 200));
    EXPECT_TRUE(Splash.Timer1->isActive());
    EXPECT_EQ(Splash.Timer1->interval(), 7000);

    // The main window works while the splash is up.
    TWindowUnderTest Window;
    Window.show();
    // A modal splash screen would block the main window for up to its 7000 ms. The zoom step that
    // follows shows that commands do get through.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Window.ZoomIn1->trigger();
    EXPECT_EQ(Window.size(), QSize(540, 438));

    QTest::mouseClick(Splash.Image1, Qt::LeftButton);
    EXPECT_FALSE(Splash.isVisible());
}

TEST(SplashScreen, HidesAsSoonAsADialogOpens) {
    TSplashScreen Splash;
    Splash.ShowNow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Splash));
    QFileDialog Dialog;
    Dialog.show();
    // Checked right after show, with no wait between: the splash screen has to hide while the
    // dialog is being shown, not at some later event.
    EXPECT_FALSE(Splash.isVisible()) << "on top, it would cover the file list";
}

TEST_F(MainWindow, AboutBoxOpensCentredOnTheScreen) {
    Window.AboutBox = new TAboutBox(&Window);
    Window.move(0, 0);  // a dialog would open over its parent otherwise
    bool Seen = false;
    // The trigger below returns only when the box is closed, so the checks run from a timer inside
    // the box's own event loop. Poll is a std::function because it schedules itself again until
    // the box is the active modal widget and exposed; before that its position says nothing.
    std::function<void()> Poll = [&] {
        if (QApplication::activeModalWidget() == Window.AboutBox &&
            QTest::qWaitForWindowExposed(Window.AboutBox)) {
            Seen = true;
            ExpectCentred(*Window.AboutBox);
            // Ends the modal loop, and with it the trigger that is waiting below.
            Window.AboutBox->accept();
            return;
        }
        QTimer::singleShot(20, Poll);
    };
    QTimer::singleShot(20, Poll);
    Window.About1->trigger();
    EXPECT_TRUE(Seen);
}

TEST(SplashScreen, HidesWhenItsTimerFires) {
    TSplashScreen Splash;
    Splash.ShowNow();
    // Shortened from 7000 ms so that the test need not sit through the real delay; what happens on
    // firing is the same.
    Splash.Timer1->setInterval(50);
    Splash.Timer1->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Splash.isVisible(); }, 2000));
}

TEST(AboutBox, ShowsVersionPictureAndAddress) {
    TAboutBox About;
    EXPECT_EQ(About.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(About.Version->text(), QStringLiteral("Version : 1.0 r, 2001"));
    EXPECT_EQ(About.Picture->pixmap().size(), QSize(257, 89));
    EXPECT_TRUE(About.www->text().startsWith(QStringLiteral("http")));
    EXPECT_FALSE(About.Created->text().isEmpty());
    About.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&About));
    QTest::mouseClick(About.OKButton, Qt::LeftButton);
    EXPECT_FALSE(About.isVisible());
    EXPECT_EQ(About.result(), QDialog::Accepted);
}

// ---- Pictures ---------------------------------------------------------------------------

TEST(JpegImage, DecodesThePictures) {
    // The same sizes that the splash screen and About box tests expect of their pixmaps. When
    // those fail and this passes, the fault lies in the widgets, not in the decoding.
    EXPECT_EQ(LoadJpegImage(AssetPath("splash.jpg")).size(), QSize(300, 200));
    EXPECT_EQ(LoadJpegImage(AssetPath("about.jpg")).size(), QSize(257, 89));
}

TEST(JpegImage, BadFilesGiveNoPictureAndNeverEndTheProgram) {
    QTemporaryDir Folder;
    QFile Text(Folder.filePath("text.jpg"));
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.write("not a picture at all");
    Text.close();
    // A null image is how LoadJpegImage reports failure, for a file of another kind and for a
    // missing one alike. An exception from it would fail this test.
    EXPECT_TRUE(LoadJpegImage(Text.fileName()).isNull());
    EXPECT_TRUE(LoadJpegImage(Folder.filePath("missing.jpg")).isNull());

    // A picture cut short still decodes; the missing rows are filled in.
    QFile Whole(AssetPath("splash.jpg"));
    ASSERT_TRUE(Whole.open(QIODevice::ReadOnly));
    QFile Cut(Folder.filePath("cut.jpg"));
    ASSERT_TRUE(Cut.open(QIODevice::WriteOnly));
    Cut.write(Whole.read(Whole.size() / 2));
    Cut.close();
    // The full size comes out because the picture's dimensions stand near the start of the file,
    // in the half that was kept.
    EXPECT_EQ(LoadJpegImage(Cut.fileName()).size(), QSize(300, 200));
    // Only the header's first bytes: not decodable.
    QFile Stub(Folder.filePath("stub.jpg"));
    ASSERT_TRUE(Stub.open(QIODevice::WriteOnly));
    Stub.write("\xFF\xD8\xFF", 3);
    Stub.close();
    // Three bytes end before any dimensions, so unlike the cut picture there is no size to fill
    // in, and the result is null.
    EXPECT_TRUE(LoadJpegImage(Stub.fileName()).isNull());
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any test creates a widget, which gtest's ready-made main would not
    // provide. It takes Qt's own arguments out of argc and argv first, and gtest then parses the
    // rest.
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    // Runs after the tests have destroyed their windows but while the QApplication still lives.
    // The test result is kept aside so that it remains the exit code when this call returns.
    CheckLeaksNow();
    return Result;
}
