// The desktop additions of the main window, in the real window: command line, drops, the
// remembered folder, the time on the seek bar, the hint, full screen and the SoundFont choice.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/CommandLine.h"
#include "app/DropTarget.h"
#include "app/FullScreen.h"
#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "app/SeekBarText.h"
#include "app/Settings.h"
#include "app/SoundFontChoice.h"
#include "tests/support/ModalDrivers.h"
#include "tests/support/SmfBuilder.h"
#include "tests/support/TinySoundFont.h"

namespace {

// Checks the desktop features at two levels: tables of inputs for the plain functions, then a real
// TRuvo1 window driven by events, menu actions and dialogs that helper drivers answer. Settings
// are the state that outlives a window, so main points them at a temporary folder before Qt starts
// and the Desktop fixture clears them before it builds each window. Work that ends later, such as
// a SoundFont load or a change to full screen, is awaited with qWaitFor, which keeps the event
// loop running until the condition holds or the time is up.
const QString DemoSong = QStringLiteral(RUVO_BIN_DIR "/demo.mid");

// ---- Command line -------------------------------------------------------------------------

// The table names only the options a case sets; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct TCommandLineCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* Name;
    QStringList Arguments;  // after the program's name
    int ExitCode;           // -1: runs
    // Compared only when the case runs; rows that exit leave it at its defaults.
    TCommandLine Want;
    // A part of the output, not the whole, so the text around it may change freely.
    const char* OutputHas;
};

class CommandLine : public ::testing::TestWithParam<TCommandLineCase> {};

TEST_P(CommandLine, GivesOptionsOrAnExit) {
    const TCommandLineCase& Case = GetParam();
    const TCommandLineResult Result =
        ParseCommandLine(QStringList{QStringLiteral("ruvo")} + Case.Arguments);
    EXPECT_EQ(Result.Exit ? Result.ExitCode : -1, Case.ExitCode) << Result.Output.toStdString();
    EXPECT_TRUE(Result.Output.contains(QLatin1String(Case.OutputHas)))
        << Result.Output.toStdString();
    if (Result.Exit) return;
    EXPECT_EQ(Result.Options.File, Case.Want.File);
    EXPECT_EQ(Result.Options.Files, Case.Want.Files);
    EXPECT_EQ(Result.Options.Play, Case.Want.Play);
    EXPECT_EQ(Result.Options.Mode, Case.Want.Mode);
    EXPECT_EQ(Result.Options.SoundFont, Case.Want.SoundFont);
    EXPECT_EQ(Result.Options.HasVolume, Case.Want.HasVolume);
    EXPECT_EQ(Result.Options.VolumeDb, Case.Want.VolumeDb);
    EXPECT_EQ(Result.Options.MidiIn, Case.Want.MidiIn);
    EXPECT_EQ(Result.Options.MidiOut, Case.Want.MidiOut);
    EXPECT_EQ(Result.Options.Classic, Case.Want.Classic);
    EXPECT_EQ(Result.Options.Speed, Case.Want.Speed);
}

const TCommandLineCase CommandLineCases[] = {
    {"Nothing", {}, -1, {}, ""},
    {"SongOnly", {"song.mid"}, -1, {.File = "song.mid"}, ""},
    {"Everything",
     {"--play", "--mode", "4", "--soundfont", "/x/a.sf2", "/m/song.MID"},
     -1,
     {.File = "/m/song.MID", .Play = true, .Mode = 4, .SoundFont = "/x/a.sf2"},
     ""},
    {"ModeWithEquals", {"--mode=2"}, -1, {.Mode = 2}, ""},
    {"Classic", {"--classic", "song.mid"}, -1, {.File = "song.mid", .Classic = true}, ""},
    {"Help", {"--help"}, 0, {}, "--soundfont <FILE>"},
    {"Version", {"--version"}, 0, {}, "ruvo "},
    {"UnknownOption", {"--loud"}, 1, {}, "Unknown option 'loud'"},
    {"ModeOutOfRange", {"--mode", "5", "a.mid"}, 1, {}, "--mode takes a number from 1 to 4"},
    {"ModeNotANumber", {"--mode", "flare"}, 1, {}, "not \"flare\""},
    {"ModeWithoutValue", {"--mode"}, 1, {}, "Missing value after '--mode'"},
    {"PlayWithoutSong", {"--play"}, 1, {}, "--play needs a song"},
    {"SongsMakeAPlaylist",
     {"--play", "a.mid", "b.kar"},
     -1,
     {.File = "a.mid", .Files = {"a.mid", "b.kar"}, .Play = true},
     ""},
    {"VolumeAndPorts",
     {"--volume", "-7.5", "--midi-in", "Keys", "--midi-out", "Synth:in"},
     -1,
     {.HasVolume = true, .VolumeDb = -7.5, .MidiIn = "Keys", .MidiOut = "Synth:in"},
     ""},
    {"VolumeTooLoud", {"--volume", "9"}, 1, {}, "--volume takes a number of dB from -40 to 6"},
    {"VolumeNotANumber", {"--volume", "loud"}, 1, {}, "not \"loud\""},
    {"Speed", {"--speed", "50", "a.mid"}, -1, {.File = "a.mid", .Speed = 50}, ""},
    {"SpeedTooFast", {"--speed", "201"}, 1, {}, "--speed takes a per cent from 25 to 200"},
    {"SpeedNotANumber", {"--speed", "half"}, 1, {}, "not \"half\""},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(CommandLineCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CommandLineErrors, CarryTheUsage) {
    const TCommandLineResult Result = ParseCommandLine({"ruvo", "--loud"});
    EXPECT_TRUE(Result.Output.contains(QLatin1String("Usage: ruvo [options]")))
        << Result.Output.toStdString();
}

// ---- Pure helpers -------------------------------------------------------------------------

struct TTimeCase {
    // Both in milliseconds.
    int32_t Elapsed, Length;
    const char* Want;
};

class SeekBarTime : public ::testing::TestWithParam<TTimeCase> {};

// Milliseconds are cut off, not rounded: 83,900 is 83 whole seconds and shows as 1:23, and 9,999
// shows as 0:09. The length decides the form of both parts, so 61,000 of 3,723,000 reads 0:01:01 /
// 1:02:03 although the elapsed time is under an hour. A negative elapsed time shows as 0:00.
TEST_P(SeekBarTime, ShowsWholeSecondsOfElapsedAndTotal) {
    EXPECT_EQ(SeekBarText(GetParam().Elapsed, GetParam().Length),
              QString::fromUtf8(GetParam().Want));
}

INSTANTIATE_TEST_SUITE_P(Times, SeekBarTime,
                         ::testing::Values(TTimeCase{0, 0, "0:00 / 0:00"},
                                           TTimeCase{83'900, 296'000, "1:23 / 4:56"},
                                           TTimeCase{9'999, 62'000, "0:09 / 1:02"},
                                           TTimeCase{600'000, 754'300, "10:00 / 12:34"},
                                           TTimeCase{61'000, 3'723'000, "0:01:01 / 1:02:03"},
                                           TTimeCase{-100, 1'000, "0:00 / 0:01"},
                                           TTimeCase{57'300, 56'800, "0:56 / 0:56"}));

TEST(DroppedMidiFile, IsTheFirstLocalFileWhenItIsAMidiFile) {
    const auto Of = [](const QList<QUrl>& Urls) {
        QMimeData Data;
        Data.setUrls(Urls);
        return DroppedMidiFile(&Data);
    };
    EXPECT_EQ(Of({QUrl::fromLocalFile("/m/a.mid")}), QStringLiteral("/m/a.mid"));
    EXPECT_EQ(Of({QUrl::fromLocalFile("/m/A.MIDI")}), QStringLiteral("/m/A.MIDI"));
    EXPECT_EQ(Of({QUrl::fromLocalFile("/m/sing.Kar")}), QStringLiteral("/m/sing.Kar"));
    EXPECT_EQ(Of({QUrl::fromLocalFile("/m/b.Rmi"), QUrl::fromLocalFile("/m/c.txt")}),
              QStringLiteral("/m/b.Rmi"));
    // The first file decides; another program's web link is no file of ours.
    EXPECT_EQ(Of({QUrl::fromLocalFile("/m/c.txt"), QUrl::fromLocalFile("/m/a.mid")}), QString());
    EXPECT_EQ(Of({QUrl(QStringLiteral("https://example.org/a.mid"))}), QString());
    EXPECT_EQ(Of({QUrl::fromLocalFile("/m/mid")}), QString());
    EXPECT_EQ(Of({}), QString());
    QMimeData Text;
    Text.setText(QStringLiteral("/m/a.mid"));
    EXPECT_EQ(DroppedMidiFile(&Text), QString());
}

// ---- The window ---------------------------------------------------------------------------

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with nothing remembered (the config folder is a private one, see
        // main).
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void TearDown() override { Window.reset(); }

    // Sends a drag of Urls over the window and drops it, as Qt delivers them; returns whether
    // the window took the drag.
    bool DragAndDrop(const QList<QUrl>& Urls) {
        return DropAction(Urls, Qt::CopyAction | Qt::MoveAction, Qt::NoModifier) !=
               Qt::IgnoreAction;
    }
    // The action the window takes a drop with, the drag offering Offered; Shift makes Move
    // the proposed action, as a source whose default is Move proposes it.
    Qt::DropAction DropAction(const QList<QUrl>& Urls, Qt::DropActions Offered,
                              Qt::KeyboardModifiers Keys) {
        QMimeData Data;
        Data.setUrls(Urls);
        const QPoint At = Window->GLSceneViewer1->geometry().center();
        QDragEnterEvent Enter(At, Offered, &Data, Qt::LeftButton, Keys);
        QApplication::sendEvent(Window.get(), &Enter);
        if (!Enter.isAccepted()) return Qt::IgnoreAction;
        QDropEvent Drop(QPointF(At), Offered, &Data, Qt::LeftButton, Keys);
        QApplication::sendEvent(Window.get(), &Drop);
        return Drop.isAccepted() ? Drop.dropAction() : Qt::IgnoreAction;
    }

    std::unique_ptr<TWindowUnderTest> Window;
};

TEST_F(Desktop, ADroppedMidiFileOpensAsFileOpenDoes) {
    EXPECT_TRUE(Window->acceptDrops());
    EXPECT_TRUE(Window->EmptyViewHint->isVisible());
    // The second file does not exist; it must neither stop the first from opening nor be opened
    // itself.
    ASSERT_TRUE(DragAndDrop({QUrl::fromLocalFile(DemoSong), QUrl::fromLocalFile("/m/x.mid")}));
    // The song may load after the drop event has returned, hence the wait instead of a direct
    // check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Song.FileLoaded; }, 10000));
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("demo.mid"));
    EXPECT_TRUE(Window->Panel2->isVisible());
    EXPECT_TRUE(Window->Play1->isEnabled());
    EXPECT_FALSE(Window->EmptyViewHint->isVisible());
    // The seek bar tells the time of the song from the open on.
    EXPECT_TRUE(Window->ProgressBar1->isTextVisible());
    EXPECT_EQ(Window->ProgressBar1->text(), SeekBarText(0, Window->MediaPlayer1.Length()));
    EXPECT_EQ(OpenDialogFolder(), QStringLiteral(RUVO_BIN_DIR));
}

TEST_F(Desktop, AnythingElseDroppedIsRefusedWithoutAMessage) {
    QTemporaryDir Folder;
    QFile Text(Folder.filePath("notes.txt"));
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.close();
    // The file really exists, so it is refused for what it is and not because it is missing.
    EXPECT_FALSE(DragAndDrop({QUrl::fromLocalFile(Text.fileName())}));
    EXPECT_FALSE(DragAndDrop({QUrl(QStringLiteral("https://example.org/song.mid"))}));
    // Gives a message box or a late open time to turn up; without the wait the checks below could
    // pass too early.
    QTest::qWait(200);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(Window->Song.FileLoaded);
    EXPECT_TRUE(Window->EmptyViewHint->isVisible());
}

// The file stays where it was: a drop is a copy, or a link, never a move, which would let the
// program that dragged delete its file.
TEST_F(Desktop, ADropIsTakenAsCopyOrLinkNeverMove) {
    const QList<QUrl> Song{QUrl::fromLocalFile(DemoSong)};
    const struct {
        Qt::DropActions Offered;
        Qt::KeyboardModifiers Keys;
        Qt::DropAction Want;
    } Cases[] = {
        {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, Qt::CopyAction},
        {Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, Qt::LinkAction},
        {Qt::MoveAction, Qt::ShiftModifier, Qt::IgnoreAction},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(DropAction(Song, Case.Offered, Case.Keys), Case.Want)
            << "offered " << int(Case.Offered) << ", keys " << int(Case.Keys);
        QTest::qWait(50);  // the open after the drop
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Song.FileLoaded; }, 10000));
    EXPECT_TRUE(QFileInfo::exists(DemoSong));
}

// A real drag through the X server, as a file manager starts one: all three actions offered,
// Move the default. The pointer is moved and released by XTest (xdotool) while QDrag runs.
TEST_F(Desktop, ARealDragOfferingCopyMoveAndLinkEndsAsACopy) {
    QTemporaryDir Folder;
    const QString Song = Folder.filePath(QStringLiteral("dragged.mid"));
    ASSERT_TRUE(QFile::copy(DemoSong, Song));
    QWidget Source;
    Source.setWindowTitle(QStringLiteral("Drag source"));
    Source.resize(120, 120);
    Source.move(Window->frameGeometry().left() - 140 > 0 ? Window->frameGeometry().left() - 140 : 0,
                Window->geometry().top());
    Source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Source));
    QTest::qWait(300);
    const QPoint From = Source.mapToGlobal(QPoint(60, 60));
    const QPoint To = Window->GLSceneViewer1->mapToGlobal(Window->GLSceneViewer1->rect().center());
    auto Xdotool = [](const QStringList& Arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), Arguments);
    };
    ASSERT_EQ(Xdotool({"mousemove", QString::number(From.x()), QString::number(From.y()),
                       "mousedown", "1"}),
              0);
    QTest::qWait(200);
    // Once the drag runs: over the window in steps, then the button is let go.
    QProcess Mover;
    QStringList Steps;
    for (int K = 1; K <= 8; ++K) {
        const QPoint At = From + (To - From) * K / 8;
        Steps << "mousemove" << QString::number(At.x()) << QString::number(At.y()) << "sleep"
              << "0.15";
    }
    Steps << "sleep"
          << "0.3"
          << "mouseup"
          << "1";
    Mover.start(QStringLiteral("xdotool"), QStringList{"sleep", "0.5"} + Steps);
    auto* Drag = new QDrag(&Source);
    auto* Data = new QMimeData;
    Data->setUrls({QUrl::fromLocalFile(Song)});
    Drag->setMimeData(Data);
    const Qt::DropAction Result =
        Drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    Mover.waitForFinished(10000);
    EXPECT_EQ(Result, Qt::CopyAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Song.FileLoaded; }, 10000));
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("dragged.mid"));
    EXPECT_TRUE(QFileInfo::exists(Song));
}

// A file that cannot be opened, dropped while a song plays: the song stops where it was and the
// window shows it as stopped, title banner included.
TEST_F(Desktop, ARefusedDropWhilePlayingShowsTheStoppedSongsBanner) {
    QTemporaryDir Folder;
    QFile Bad(Folder.filePath("broken.mid"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("MThd");
    Bad.close();
    Window->OpenSong(DemoSong);
    ASSERT_TRUE(Window->Song.FileLoaded);
    Window->Play1->trigger();
    ASSERT_FALSE(Window->Panel2->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Song.SongTime >= 500; }, 10000));

    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    ASSERT_TRUE(DragAndDrop({QUrl::fromLocalFile(Bad.fileName())}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Catcher.Seen; }, 10000));
    EXPECT_TRUE(Catcher.Text.contains(QLatin1String("broken.mid"))) << Catcher.Text.toStdString();
    EXPECT_TRUE(Window->Panel2->isVisible());
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("demo.mid"));
    EXPECT_TRUE(Window->Play1->isEnabled());
    EXPECT_FALSE(Window->Stop1->isEnabled());
}

// Elapsed never passes the total while the song plays out, and after the end the seek bar
// shows what the song does: back at its beginning.
TEST_F(Desktop, TheSeekBarsTimeStopsAtTheTotalAndGoesBackAtTheEnd) {
    QTemporaryDir Folder;
    const QString Short = Folder.filePath(QStringLiteral("short.mid"));
    // One note of 1.6 s at 120 bpm (480 ticks a quarter): the clock runs on to 2.1 s, past
    // another whole second.
    smf::Write(Short.toStdString(),
               smf::File(0, 480, {smf::Track().NoteOn(0, 0, 60, 100).NoteOff(1536, 0, 60)}));
    Window->OpenSong(Short);
    ASSERT_TRUE(Window->Song.FileLoaded);
    const int32_t Length = Window->Router.Sequencer().Length();
    const QString Total = SeekBarText(Length, Length).section(QStringLiteral(" / "), 1);
    Window->Rewind1->trigger();
    ASSERT_TRUE(Window->ProgressBar1->isVisible());
    Window->Play1->trigger();
    QStringList Seen;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString Text = Window->ProgressBar1->text();
            if (Seen.isEmpty() || Seen.last() != Text) Seen << Text;
            return Window->Play1->isEnabled();
        },
        10000));
    for (const QString& Text : Seen)
        EXPECT_LE(Text.section(QStringLiteral(" / "), 0, 0), Total)
            << Seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Seen.contains(SeekBarText(Length, Length)))
        << Seen.join(QStringLiteral(" | ")).toStdString();
    // Ended: the song is back at its beginning, and so are the time and the bar.
    EXPECT_EQ(Window->ProgressBar1->text(), SeekBarText(0, Length));
    EXPECT_EQ(Window->ProgressBar1->value(), 0);
}

TEST_F(Desktop, OpenDialogStartsInTheFolderOfTheLastSongEvenAfterAFailedOpen) {
    // Nothing remembered yet: the user's Music folder when there is one, else home.
    const QString Music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    EXPECT_EQ(Window->CreateOpenDialog()->directory().absolutePath(),
              QFileInfo(Music).isDir() ? Music : QDir::homePath());

    QTemporaryDir Folder;
    QFile Bad(Folder.filePath("broken.mid"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("MThd");
    Bad.close();
    TMessageBoxCatcher Catcher;
    Catcher.Arm();
    Window->OpenSong(Bad.fileName());
    EXPECT_TRUE(Catcher.Seen);
    EXPECT_FALSE(Window->Song.FileLoaded);
    EXPECT_TRUE(Window->EmptyViewHint->isVisible());  // no song yet

    std::unique_ptr<QFileDialog> Dialog = Window->CreateOpenDialog();
    EXPECT_EQ(Dialog->directory().absolutePath(), QDir(Folder.path()).absolutePath());
    EXPECT_EQ(Dialog->nameFilters(),
              QStringList({"Midi (*.mid *.midi *.rmi *.kar)", "All files (*)"}));
    EXPECT_FALSE(Dialog->filter().testFlag(QDir::CaseSensitive));

    // Remembered across runs: a new window starts there too; a folder since removed is
    // passed over.
    EXPECT_EQ(TWindowUnderTest().CreateOpenDialog()->directory().absolutePath(),
              QDir(Folder.path()).absolutePath());
    const QString Gone = Folder.path();
    Folder.remove();
    EXPECT_NE(OpenDialogFolder(), Gone);
}

TEST_F(Desktop, F11AndEscToggleFullScreenAndTheViewKeepsItsFraming) {
    Window->activateWindow();
    // Menu shortcuts such as F11 work only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    const QSize Before = Window->size();
    const QSize Screen = Window->screen()->geometry().size();

    QTest::keyClick(Window.get(), Qt::Key_F11);
    // The window system may resize the window some time after the key press, so the size is
    // awaited before anything that depends on it is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->size() == Screen; }, 5000));
    EXPECT_TRUE(Window->isFullScreen());
    EXPECT_TRUE(Window->FullScreen->Item->isChecked());
    // A separate scene works out the focal length expected for a given width. The window's camera
    // must agree with it at the screen's width and again after the return.
    TGLScene Reference;
    Reference.SetFocalLengthFromWidth(Screen.width());
    EXPECT_EQ(Window->GLScene1.GLCamera1.FocalLength(), Reference.GLCamera1.FocalLength());
    for (QAction* Item : {Window->ZoomIn1, Window->ZoomOut1, Window->N1001})
        EXPECT_FALSE(Item->isEnabled()) << Item->objectName().toStdString();

    // The pointer hides after a while without movement and comes back when the mouse moves.
    EXPECT_FALSE(Window->FullScreen->PointerHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->FullScreen->PointerHidden(); },
                                TFullScreen::PointerHideMs + 2000));
    // Two different points, so at least one of the moves changes the position even if the pointer
    // was already at the other.
    QTest::mouseMove(Window->GLSceneViewer1, QPoint(40, 40));
    QTest::mouseMove(Window->GLSceneViewer1, QPoint(60, 50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window->FullScreen->PointerHidden(); }, 2000));

    QTest::keyClick(Window.get(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->size() == Before; }, 5000));
    EXPECT_FALSE(Window->isFullScreen());
    EXPECT_FALSE(Window->FullScreen->Item->isChecked());
    Reference.SetFocalLengthFromWidth(Before.width());
    EXPECT_EQ(Window->GLScene1.GLCamera1.FocalLength(), Reference.GLCamera1.FocalLength());
    // Back in a window the zoom items work again.
    Window->ZoomOut1->trigger();
    // This is 1.2 times the 648 by 526 the window starts with, rounded: 777.6 gives 778 and 631.2
    // gives 631.
    EXPECT_EQ(Window->size(), QSize(778, 631));
    // Esc does nothing in a window.
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    // Time for a wrong switch to full screen to take effect before the check.
    QTest::qWait(300);
    EXPECT_FALSE(Window->isFullScreen());
}

TEST_F(Desktop, ASoundFontChosenInTheMenuIsUsedAndRemembered) {
    QTemporaryDir Folder;
    const QString Small = Folder.filePath(QStringLiteral("Tiny.SF2"));
    tinysf::Write(Small.toStdString());
    EXPECT_TRUE(Window->Realtime1->actions().contains(Window->SoundFontChoice->Item));
    EXPECT_EQ(Window->SoundFontChoice->CreateDialog()->nameFilters(),
              QStringList({"SoundFonts (*.sf2 *.sf3)", "All files (*)"}));

    TDialogDriver Driver;
    Driver.Arm(Small);
    Window->SoundFontChoice->Item->trigger();
    EXPECT_TRUE(Driver.Seen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->SoundFontChoice->Loading(); }, 20000));
    EXPECT_EQ(Window->SoundFontChoice->Current(), Small);
    EXPECT_EQ(RememberedSoundFont(), Small);

    // A song opened now plays with it; a new run loads it again by itself.
    Window->OpenSong(DemoSong);
    ASSERT_TRUE(Window->Song.FileLoaded);
    Window->Play1->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->MediaPlayer1.Position() > 300; }, 5000));
    Window->Stop1->trigger();
    TWindowUnderTest NextRun;
    EXPECT_TRUE(NextRun.SoundFontChoice->Loading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !NextRun.SoundFontChoice->Loading(); }, 20000));
    EXPECT_EQ(NextRun.SoundFontChoice->Current(), Small);
}

TEST_F(Desktop, ABrokenSoundFontIsRefusedWithAMessageAndThePreviousStays) {
    QTemporaryDir Folder;
    QFile Broken(Folder.filePath("broken.sf2"));
    ASSERT_TRUE(Broken.open(QIODevice::WriteOnly));
    // The length is given because the data holds zero bytes; without it the write would stop after
    // five. The header announces 16 bytes, yet only eight follow, so the file starts like a
    // SoundFont but cannot be loaded.
    Broken.write("RIFF\x10\x00\x00\x00sfbkLIST", 16);
    Broken.close();

    TDialogDriver Driver;
    Driver.Arm(Broken.fileName());
    TMessageBoxCatcher Catcher;
    Window->SoundFontChoice->Item->trigger();
    // The message comes from the load, which reports after the file dialog has closed, so the
    // catcher is armed now and then awaited.
    Catcher.Arm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Catcher.Seen; }, 20000));
    EXPECT_TRUE(Catcher.Text.contains(Broken.fileName())) << Catcher.Text.toStdString();
    EXPECT_TRUE(Catcher.Text.contains(QLatin1String("cannot be loaded")));
    // Nothing was chosen before, so the previous state is no choice at all. The broken path must
    // not be saved either, or the next window would try to load it.
    EXPECT_EQ(Window->SoundFontChoice->Current(), QString());
    EXPECT_EQ(RememberedSoundFont(), QString());

    // The default SoundFont still plays.
    Window->OpenSong(DemoSong);
    ASSERT_TRUE(Window->Song.FileLoaded);
    Window->Play1->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->MediaPlayer1.Position() > 300; }, 5000));
}

TEST_F(Desktop, NewItemsSitInTheirMenus) {
    // Full Screen has to stay the last entry of its menu; the SoundFont item below may stand
    // anywhere in its own.
    EXPECT_EQ(Window->View1->actions().last(), Window->FullScreen->Item);
    EXPECT_EQ(Window->FullScreen->Item->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(Window->FullScreen->Item->text(), QStringLiteral("Full Screen"));
    EXPECT_TRUE(Window->Realtime1->actions().contains(Window->SoundFontChoice->Item));
    EXPECT_EQ(Window->SoundFontChoice->Item->text(), QStringLiteral("SoundFont…"));
}

}  // namespace

// Config is declared before the application and so destroyed after it, which keeps the settings
// folder in place for as long as Qt may write to it.
int main(int argc, char** argv) {
    // Never the user's own settings: a config folder of this run, set before Qt reads it.
    QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    // Runs once the tests are over and their windows are gone, but while the application still
    // exists.
    CheckLeaksNow();
    return Result;
}
