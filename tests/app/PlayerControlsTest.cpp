// The player controls of the main window in the real window: the song's words.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/LeakCheck.h"
#include "app/LyricsOverlay.h"
#include "app/MainForm.h"
#include "tests/support/SmfBuilder.h"

namespace {

const QString DemoSong = QStringLiteral(RUVO_BIN_DIR "/demo.mid");

class PlayerControls : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Window = std::make_unique<TRuvo1>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }
    void TearDown() override { Window.reset(); }

    QString Write(const char* Name, const smf::Bytes& Bytes) {
        const QString Path = Folder.filePath(QLatin1String(Name));
        smf::Write(Path.toStdString(), Bytes);
        return Path;
    }

    QTemporaryDir Folder;
    std::unique_ptr<TRuvo1> Window;
};

// A karaoke file at 120 bpm: from 0.5 s two lines of one verse, a second verse from 2 s on.
smf::Bytes KaraokeSong() {
    smf::Track Info, Words, Notes;
    Info.Meta(0, 0x01, "@KMIDI KARAOKE FILE").EndOfTrack();
    Words.Meta(96, 0x01, "\\Twin").Meta(96, 0x01, "kle ").Meta(96, 0x01, "/star");
    Words.Meta(96, 0x01, "\\Up ").Meta(96, 0x01, "a").Meta(96, 0x01, "bove").EndOfTrack();
    for (int I = 0; I < 8; ++I) Notes.NoteOn(0, 0, 60 + I, 100).NoteOff(96, 0, 60 + I);
    return smf::File(1, 96, {Info, Words, Notes.EndOfTrack()});
}

bool HasLitPixels(const QImage& Image) {
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            if (C.red() > 200 && C.green() > 150 && C.blue() < 80) return true;
        }
    return false;
}

TEST_F(PlayerControls, TheWordsOfAKaraokeSongShowAndLightAtTheirTime) {
    TLyricsOverlay& Lyrics = *Window->LyricsOverlay;
    QAction* Item = Lyrics.Item();
    EXPECT_TRUE(Window->View1->actions().contains(Item));
    EXPECT_FALSE(Item->isEnabled());  // no song, no words
    EXPECT_FALSE(Lyrics.isVisible());

    Window->OpenSong(Write("twinkle.KAR", KaraokeSong()));
    ASSERT_TRUE(Window->Song.FileLoaded);
    EXPECT_TRUE(Item->isEnabled());
    EXPECT_TRUE(Item->isChecked());
    EXPECT_TRUE(Lyrics.isVisible());
    EXPECT_EQ(Lyrics.Shown(), (TLyricView{0, true, 0}));  // the first lines, nothing sung yet
    EXPECT_FALSE(HasLitPixels(Lyrics.grab().toImage()));
    // Over the bottom of the view.
    EXPECT_EQ(Lyrics.geometry().bottom(), Window->GLSceneViewer1->rect().bottom());

    // Stopped at 0.6 s, then at 2.1 s: the syllables sung by then are lit.
    Window->Sequencer.SetPosition(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lyrics.Shown().Sung == 1; }, 2000));
    EXPECT_EQ(Lyrics.Shown().Line, 0);
    EXPECT_TRUE(HasLitPixels(Lyrics.grab().toImage()));
    Window->Sequencer.SetPosition(2100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lyrics.Shown().Line == 2; }, 2000));
    EXPECT_EQ(Lyrics.Shown(), (TLyricView{2, false, 1}));

    // View > Lyrics hides them and shows them again.
    Item->trigger();
    EXPECT_FALSE(Lyrics.isVisible());
    Item->trigger();
    EXPECT_TRUE(Lyrics.isVisible());

    // A song without words shows none.
    Window->OpenSong(DemoSong);
    EXPECT_FALSE(Item->isEnabled());
    EXPECT_FALSE(Lyrics.isVisible());
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's own settings: a config folder of this run, set before Qt reads it.
    QTemporaryDir Config;
    qputenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit());
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
