// File > Export Video... in the real window: the real save dialog, a worker thread with its
// own offscreen context, the progress dialog, and the window's close.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "DecodedVideo.h"
#include "app/ExportVideo.h"
#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "export/VideoExport.h"
#include "scene/GLSceneViewer.h"
#include "tests/support/ModalDrivers.h"
#include "tests/support/SmfBuilder.h"

namespace fs = std::filesystem;

namespace {

// Drives a real main window through its menu actions and checks the video that comes out, or that
// none does. The fixture gives each test a fresh window with cleared settings; the test loads a
// song with Open and starts an export from the menu item. The save dialog blocks the call that
// triggers it, so its answer is armed beforehand. The export then goes on while the test pumps
// events, until the Finished signal or the window's close ends it. Songs and videos share one
// fixed temp folder, so exporting tests remove their old output first.
fs::path TestDir() {
    const fs::path Dir = fs::temp_directory_path() / "ruvo-export-window-test";
    fs::create_directories(Dir);
    return Dir;
}

// Two seconds of notes after half a second of silence.
QString ShortSong() {
    const fs::path Path = TestDir() / "short.mid";
    smf::Track T;
    T.Tempo(0, 500000).Program(0, 0, 0);
    T.NoteOn(480, 0, 60, 100);
    // Each pass ends one note and starts the next on the same tick: 60, 64, 68, 72. At 480 ticks a
    // quarter and 500000 microseconds a quarter, 480 ticks last 0.5 s, so the song is five such
    // steps, 2400 ticks or 2.5 s. The picture counts in the tests rest on this length.
    for (int K = 0; K < 3; ++K) T.NoteOff(480, 0, 60 + 4 * K).NoteOn(0, 0, 64 + 4 * K, 100);
    T.NoteOff(480, 0, 72).EndOfTrack();
    smf::Write(Path.string(), smf::File(0, 480, {T}));
    return QString::fromStdString(Path.string());
}

// The path is fixed when the test is compiled, so the source tree must still be there when it
// runs.
QString DemoSong() {
    return QStringLiteral(RUVO_SOURCE_DIR "/assets/demo.mid");
}

// Polls Done about every 20 ms and runs the event loop in between, so timers and signals from
// other threads still arrive. Done is asked before the clock, so a condition that already holds
// succeeds whatever the timeout.
bool WaitFor(const std::function<bool()>& Done, int TimeoutMs) {
    QElapsedTimer Clock;
    Clock.start();
    while (!Done()) {
        if (Clock.elapsed() > TimeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

class ExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing remembered from another test (the config folder is this run's, see main).
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Command = Window->findChild<TVideoExportCommand*>(QStringLiteral("VideoExport"));
        ASSERT_NE(Command, nullptr);
    }
    void TearDown() override { Window.reset(); }

    // Song.FileLoaded is checked with no wait, so loading has to be complete when trigger()
    // returns. The function must stay void, because ASSERT_ macros return without a value.
    void Open(const QString& Path) {
        TDialogDriver Driver;
        Driver.Arm(Path);
        Window->Open1->trigger();
        ASSERT_TRUE(Driver.Seen);
        ASSERT_TRUE(Window->Song.FileLoaded);
    }

    // File > Export Video... through the real save dialog.
    void Export(const fs::path& Out) {
        // The item's enabled state is brought up to date when the menu is about to show. The test
        // never opens the menu, so it emits the signal itself; triggering a disabled action would
        // do nothing and no dialog would come.
        emit Window->File1->aboutToShow();
        ASSERT_TRUE(Command->Action()->isEnabled());
        TDialogDriver Driver;
        Driver.Arm(QString::fromStdString(Out.string()));
        Command->Action()->trigger();
        ASSERT_TRUE(Driver.Seen);
        EXPECT_EQ(Driver.Filters, (QStringList{QStringLiteral("MP4 video (*.mp4)"),
                                               QStringLiteral("WebM video (*.webm)")}));
        // trigger() returns with the export already running and its progress dialog in place, so
        // callers can play, cancel or close at once.
        ASSERT_TRUE(Command->Running());
        ASSERT_NE(Command->Progress(), nullptr);
    }

    std::unique_ptr<TWindowUnderTest> Window;
    // Not owned: it is a child of Window and dies with it, so it must be looked up again whenever
    // Window is replaced.
    TVideoExportCommand* Command = nullptr;
};

TEST_F(ExportWindow, ItemIsEnabledOnlyWithASong) {
    emit Window->File1->aboutToShow();
    EXPECT_FALSE(Command->Action()->isEnabled());
    Open(ShortSong());
    emit Window->File1->aboutToShow();
    EXPECT_TRUE(Command->Action()->isEnabled());
}

TEST_F(ExportWindow, ExportsTheSongInTheViewsModeAndSizeWhileTheWindowPlaysOn) {
    Open(ShortSong());
    Window->Flare1->trigger();
    const fs::path Out = TestDir() / "short.mp4";
    fs::remove(Out);
    // Made before the export starts, so that no emission can be missed.
    QSignalSpy Finished(Command, &TVideoExportCommand::Finished);
    // The view's size once the layout has settled after the open (Play later hides the banner,
    // which resizes it again).
    QSize View;
    // View starts as the invalid size -1 x -1, so the body runs at least once; the loop ends when
    // the size is the same after a 300 ms wait.
    while (View != Window->GLSceneViewer1->size()) {
        View = Window->GLSceneViewer1->size();
        QTest::qWait(300);
    }
    Export(Out);
    Window->Play1->trigger();  // the window is free to play meanwhile
    ASSERT_TRUE(Finished.wait(120000));
    EXPECT_TRUE(Finished.at(0).at(0).toBool());
    EXPECT_EQ(Finished.at(0).at(1).toString(), QString());
    EXPECT_FALSE(Command->Running());
    EXPECT_EQ(Command->Progress(), nullptr);

    const TDecodedVideo V = DecodeVideo(Out.string());
    EXPECT_EQ(V.VideoStreams, 1);
    EXPECT_EQ(V.AudioStreams, 1);
    // Clearing the lowest bit rounds down to an even number: a view 801 wide gives a video 800
    // wide.
    EXPECT_EQ(V.Width, View.width() & ~1);
    EXPECT_EQ(V.Height, View.height() & ~1);
    EXPECT_EQ(V.Pictures.size(), 30u);  // 2.5 s of song + 500 ms
    EXPECT_FALSE(fs::exists(PartialVideoPath(Out.string())));
    fs::remove(Out);
}

// The save dialog as a user meets it: where it starts, what it offers beside the file, and
// what it shows next time.
struct TExportDialogSeen {
    // Size and Rate are the entries selected when the dialog opened, Sizes and Rates all entries
    // on offer. They stay empty if the combo boxes are not found, so the comparisons fail.
    QString Folder, Filter, Size;
    QStringList Sizes, Rates;
    QString Rate;
};

// Answers the next save dialog: notes what it shows, then chooses Size and Rate (when given)
// and saves as Path, or cancels when Path is empty.
void AnswerExportDialog(TExportDialogSeen& Seen, const QString& Path, int Size = -1,
                        int Rate = -1) {
    // Seen is held by reference and must outlive the timer; the lists are appended to, so it
    // should be a fresh object for each dialog.
    QTimer::singleShot(20, [&Seen, Path, Size, Rate] {
        auto* Dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet, so the same answer is armed again for 20 ms later, until a
        // file dialog is the active modal widget.
        if (!Dialog) return AnswerExportDialog(Seen, Path, Size, Rate);
        auto* Sizes = Dialog->findChild<QComboBox*>(QStringLiteral("ExportSize"));
        auto* Rates = Dialog->findChild<QComboBox*>(QStringLiteral("ExportFrameRate"));
        Seen.Folder = Dialog->directory().absolutePath();
        Seen.Filter = Dialog->selectedNameFilter();
        if (Sizes && Rates) {
            for (int K = 0; K < Sizes->count(); ++K) Seen.Sizes << Sizes->itemText(K);
            for (int K = 0; K < Rates->count(); ++K) Seen.Rates << Rates->itemText(K);
            Seen.Size = Sizes->currentText();
            Seen.Rate = Rates->currentText();
            // Choices change only after everything was noted, so Seen holds what the dialog
            // proposed and not what the test picked.
            if (Size >= 0) Sizes->setCurrentIndex(Size);
            if (Rate >= 0) Rates->setCurrentIndex(Rate);
        }
        if (Path.isEmpty()) return Dialog->reject();
        const QFileInfo File(Path);
        // The folder is set first and the bare file name typed after it, then Return accepts as a
        // user would. No filter is chosen here.
        Dialog->setDirectory(File.absolutePath());
        auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        Name->setText(File.fileName());
        QTest::keyClick(Name, Qt::Key_Return);
    });
}

TEST_F(ExportWindow, DialogOffersSizesRatesAndFormatsAndRemembersTheLastExport) {
    Open(ShortSong());
    const fs::path Folder = TestDir() / "exports";
    fs::create_directories(Folder);
    const fs::path Out = Folder / "sized.webm";
    fs::remove(Out);

    // The first time: in the song's folder, the view's size at 10 frames a second, MP4.
    TExportDialogSeen First;
    // Index 1 in both lists: 1280 x 720 and 30 frames a second.
    AnswerExportDialog(First, QString::fromStdString(Out.string()), 1, 1);
    QSignalSpy Finished(Command, &TVideoExportCommand::Finished);
    emit Window->File1->aboutToShow();  // enables the item, as opening the menu does
    Command->Action()->trigger();
    ASSERT_TRUE(Command->Running());
    EXPECT_EQ(First.Folder, QString::fromStdString(TestDir().string()));
    EXPECT_EQ(First.Filter, QStringLiteral("MP4 video (*.mp4)"));
    EXPECT_EQ(First.Sizes, (QStringList{"The view's size", "1280 x 720 (HD)",
                                        "1920 x 1080 (Full HD)", "3840 x 2160 (4K)"}));
    EXPECT_EQ(First.Rates,
              (QStringList{"10 frames a second", "30 frames a second", "60 frames a second"}));
    EXPECT_EQ(First.Size, QStringLiteral("The view's size"));
    EXPECT_EQ(First.Rate, QStringLiteral("10 frames a second"));

    // Every pass shows its progress under its name, from its start.
    QStringList Passes;
    QProgressBar* Bar = Command->Progress()->findChild<QProgressBar*>();
    ASSERT_NE(Bar, nullptr);
    QObject::connect(Bar, &QProgressBar::valueChanged, [&](int Value) {
        // The command's progress dialog pointer is null once the export is over, and a late value
        // change must not reach through it.
        if (!Command->Progress()) return;
        // Everything after the label's first line is the name of the pass. Zero values are
        // skipped, and a name is added only when it differs from the last one, so many steps of
        // one pass leave a single entry.
        const QString Pass = Command->Progress()->labelText().section(QLatin1Char('\n'), 1);
        if (Value > 0 && (Passes.isEmpty() || Passes.last() != Pass)) Passes << Pass;
    });
    ASSERT_TRUE(Finished.wait(120000));
    EXPECT_EQ(Finished.at(0).at(1).toString(), QString());
    ASSERT_GE(Passes.size(), 2) << Passes.join(" | ").toStdString();
    EXPECT_TRUE(Passes.first().startsWith(QStringLiteral("Measuring the loudness")))
        << Passes.join(" | ").toStdString();
    EXPECT_EQ(Passes.last(), QStringLiteral("Rendering pictures and sound"));

    const TDecodedVideo V = DecodeVideo(Out.string());
    EXPECT_EQ(V.Width, 1280);
    EXPECT_EQ(V.Height, 720);
    EXPECT_EQ(V.Pictures.size(), 90u);  // 3 s at 30 frames a second

    // Next time, even in a new window: the last export's folder and choices.
    Window = std::make_unique<TWindowUnderTest>();
    Command = Window->findChild<TVideoExportCommand*>(QStringLiteral("VideoExport"));
    Open(ShortSong());
    TExportDialogSeen Second;
    // An empty path cancels the dialog after it has been noted, so no second export starts.
    AnswerExportDialog(Second, QString());
    emit Window->File1->aboutToShow();
    Command->Action()->trigger();
    EXPECT_FALSE(Command->Running());
    EXPECT_EQ(Second.Folder, QString::fromStdString(Folder.string()));
    // The first dialog opened on MP4 and the driver never touched the filter, so WebM here follows
    // from the .webm name of the last export.
    EXPECT_EQ(Second.Filter, QStringLiteral("WebM video (*.webm)"));
    EXPECT_EQ(Second.Size, QStringLiteral("1280 x 720 (HD)"));
    EXPECT_EQ(Second.Rate, QStringLiteral("30 frames a second"));
    fs::remove(Out);
}

TEST_F(ExportWindow, CancelInTheProgressDialogLeavesNoFile) {
    Open(DemoSong());
    const fs::path Out = TestDir() / "cancelled.mp4";
    fs::remove(Out);
    QSignalSpy Finished(Command, &TVideoExportCommand::Finished);
    Export(Out);
    QProgressDialog* Progress = Command->Progress();
    // Waits for real progress, so the cancel meets an export at work and not one just starting.
    ASSERT_TRUE(WaitFor([&] { return Progress->value() >= 1; }, 60000));
    QPushButton* Cancel = Progress->findChild<QPushButton*>();
    ASSERT_NE(Cancel, nullptr);
    QTest::mouseClick(Cancel, Qt::LeftButton);
    ASSERT_TRUE(Finished.wait(30000));
    // A cancel reports false with an empty message, where a successful export reports true with an
    // empty message.
    EXPECT_FALSE(Finished.at(0).at(0).toBool());
    EXPECT_EQ(Finished.at(0).at(1).toString(), QString());
    EXPECT_FALSE(Command->Running());
    EXPECT_FALSE(fs::exists(Out));
    EXPECT_FALSE(fs::exists(PartialVideoPath(Out.string())));
}

TEST_F(ExportWindow, ClosingTheWindowCancelsALongExportAndLeavesNoFile) {
    Open(DemoSong());
    const fs::path Out = TestDir() / "closed.webm";
    fs::remove(Out);
    Export(Out);
    // The partial file on disk shows that writing has begun, so the checks after the close prove
    // that it was removed.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(PartialVideoPath(Out.string())); }, 60000));
    // No events are pumped between the close and the checks, so close() itself must end the export
    // and clear its file before it returns. The window is only closed, not destroyed, and Command
    // can still be asked.
    Window->close();
    EXPECT_FALSE(Command->Running());
    EXPECT_FALSE(fs::exists(Out));
    EXPECT_FALSE(fs::exists(PartialVideoPath(Out.string())));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("RUVO_SILENT_AUDIO", "1", 1);
    // Never the user's settings.
    QTemporaryDir Config;
    // Must come before the first QSettings is made, as the fixture clears the Ruvo settings for
    // every test. setenv copies the text, so the temporary byte array may go; the folder itself
    // lasts until main returns.
    setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    TGLSceneViewer::SetDefaultSurfaceFormat();
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    // Runs after the last fixture has destroyed its window, while the application object still
    // exists.
    CheckLeaksNow();
    return Result;
}
