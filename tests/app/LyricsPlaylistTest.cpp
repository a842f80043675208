// The song's words and the playlist in the real window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include "app/DropTarget.h"
#include "app/LeakCheck.h"
#include "app/LyricsOverlay.h"
#include "tests/support/WindowUnderTest.h"
#include "app/PlaylistControl.h"
#include "app/PlaylistPanel.h"
#include "tests/support/ModalDrivers.h"
#include "tests/support/SmfBuilder.h"

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& Text, std::ostream* Out) {
    *Out << '"' << Text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString DemoSong = QStringLiteral(RUVO_BIN_DIR "/demo.mid");

class LyricsPlaylist : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        Window = std::make_unique<TWindowUnderTest>();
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
    std::unique_ptr<TWindowUnderTest> Window;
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

TEST_F(LyricsPlaylist, TheWordsOfAKaraokeSongShowAndLightAtTheirTime) {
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
    Window->Router.Sequencer().SetPosition(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lyrics.Shown().Sung == 1; }, 2000));
    EXPECT_EQ(Lyrics.Shown().Line, 0);
    EXPECT_TRUE(HasLitPixels(Lyrics.grab().toImage()));
    Window->Router.Sequencer().SetPosition(2100);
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

// A song of Notes quarter notes at 120 bpm.
smf::Bytes ShortSong(int Notes) {
    smf::Track T;
    for (int I = 0; I < Notes; ++I) T.NoteOn(0, 0, 60 + I, 100).NoteOff(96, 0, 60 + I);
    return smf::File(0, 96, {T.EndOfTrack()});
}

TEST_F(LyricsPlaylist, APlaylistPlaysOnPassesOverABrokenSongAndFollowsTheKeys) {
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    TPlaylistControl& Playlist = *Window->Playlist;
    EXPECT_FALSE(Playlist.NextItem->isEnabled());  // no playlist yet
    const QString A = Write("a.mid", ShortSong(1));
    const QString Broken = Write("broken.mid", smf::Bytes{'M', 'T', 'h', 'd', 0, 0});
    const QString C = Write("c.mid", ShortSong(2));
    Window->OpenSongs({A, Broken, C});
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("a.mid"));
    EXPECT_FALSE(Window->Stop1->isEnabled());  // opened, waiting for Play as File/Open does
    EXPECT_TRUE(Playlist.NextItem->isEnabled());

    // The panel lists them; the broken one is marked with its reason, without a message.
    Playlist.PanelItem->trigger();
    QTreeWidget& Rows = *Playlist.Panel()->Rows();
    EXPECT_TRUE(Playlist.Panel()->isVisible());
    ASSERT_EQ(Rows.topLevelItemCount(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Rows.topLevelItem(2)->text(1).isEmpty(); }, 5000));
    EXPECT_EQ(Rows.topLevelItem(0)->text(0), QStringLiteral("▶ a.mid"));
    EXPECT_EQ(Rows.topLevelItem(0)->text(1), QStringLiteral("0:00"));
    EXPECT_EQ(Rows.topLevelItem(2)->text(1), QStringLiteral("0:01"));
    EXPECT_FALSE(Playlist.List().Songs()[1].Problem.empty());
    EXPECT_EQ(Rows.topLevelItem(1)->text(1).toStdString(), Playlist.List().Songs()[1].Problem);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Page Down passes over the broken song, Page Up comes back.
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    QTest::keyClick(Window.get(), Qt::Key_PageDown);
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("c.mid"));
    EXPECT_EQ(Rows.topLevelItem(2)->text(0), QStringLiteral("▶ c.mid"));
    QTest::keyClick(Window.get(), Qt::Key_PageUp);
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("a.mid"));

    // At the end of a song the next one opens and plays; the end of the list stops there.
    Window->Play1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Label1->text() == "c.mid"; }, 5000));
    EXPECT_TRUE(Window->Stop1->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Play1->isEnabled(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("c.mid"));
    EXPECT_TRUE(Window->Panel2->isVisible());

    // With Repeat All the list starts again after its last song.
    Playlist.RepeatAllItem->trigger();
    Window->Play1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Label1->text() == "a.mid"; }, 6000));
    EXPECT_TRUE(Window->Stop1->isEnabled());

    // A double click plays the song of its row.
    QTreeWidgetItem* Third = Rows.topLevelItem(2);
    emit Rows.itemDoubleClicked(Third, 0);
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("c.mid"));
    EXPECT_TRUE(Window->Stop1->isEnabled());

    // A song opened on its own ends the playlist.
    Window->OpenSong(DemoSong);
    EXPECT_FALSE(Playlist.NextItem->isEnabled());
    EXPECT_EQ(Rows.topLevelItemCount(), 0);
}

TEST_F(LyricsPlaylist, AFolderOpensAsAPlaylistInNumberOrder) {
    for (const char* Name : {"10 last.mid", "2 second.MID", "1 first.kar", "notes.txt"})
        Write(Name, ShortSong(1));
    EXPECT_EQ(SongsInFolder(Folder.path()),
              QStringList({Folder.filePath("1 first.kar"), Folder.filePath("2 second.MID"),
                           Folder.filePath("10 last.mid")}));
    Window->Playlist->OpenFolder(Folder.path());
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("1 first.kar"));
    EXPECT_EQ(Window->Playlist->List().Songs().size(), 3u);
    EXPECT_EQ(Window->File1->actions().value(1), Window->Playlist->OpenFolderItem);
}

TEST_F(LyricsPlaylist, SongsChosenTogetherInTheOpenDialogMakeAPlaylist) {
    const QString A = Write("a.mid", ShortSong(1));
    const QString B = Write("b.mid", ShortSong(1));
    TDialogDriver Driver;
    Driver.Arm(Folder.filePath(QStringLiteral("\"a.mid\" \"b.mid\"")));  // as the user types two
    Window->Open1->trigger();
    ASSERT_TRUE(Driver.Seen);
    ASSERT_EQ(Window->Playlist->List().Songs().size(), 2u);
    EXPECT_EQ(QString::fromStdString(Window->Playlist->List().Songs()[1].Path), B);
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("a.mid"));

    // One song chosen alone ends the playlist.
    Driver.Arm(A);
    Window->Open1->trigger();
    EXPECT_FALSE(Window->Playlist->List().Active());
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("a.mid"));
}

TEST_F(LyricsPlaylist, SongsDroppedTogetherMakeAPlaylist) {
    const QString A = Write("a.mid", ShortSong(1));
    const QString B = Write("b.mid", ShortSong(1));
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(A), QUrl::fromLocalFile(Folder.filePath("x.txt")),
                  QUrl::fromLocalFile(B)});
    EXPECT_EQ(DroppedMidiFiles(&Data), QStringList({A, B}));
    const QPoint At = Window->GLSceneViewer1->geometry().center();
    QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &Enter);
    EXPECT_TRUE(Enter.isAccepted());
    QDropEvent Drop(QPointF(At), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &Drop);
    EXPECT_TRUE(Drop.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Song.FileLoaded; }, 5000));
    EXPECT_EQ(Window->Playlist->List().Songs().size(), 2u);
    EXPECT_EQ(Window->Label1->text(), QStringLiteral("a.mid"));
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
