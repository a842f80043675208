// The player's controls in the real window: skip, speed, loop and picture offset from their
// keys and menu items, with the song played on the real sequencer's silent clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/LeakCheck.h"
#include "app/LoopMarksBar.h"
#include "tests/support/WindowUnderTest.h"
#include "app/PlayerControls.h"
#include "app/VolumeBanner.h"

namespace {

const QString DemoSong = QStringLiteral(RUVO_BIN_DIR "/demo.mid");

QSettings RuvoSettings() {
    return QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"));
}

struct TKey {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

class PlayerControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        Window->OpenSong(DemoSong);
        ASSERT_TRUE(Window->Song.FileLoaded);
    }
    void Press(const std::vector<TKey>& Keys) {
        for (const TKey& K : Keys) QTest::keyClick(Window.get(), K.Key, K.Modifiers);
    }
    bool Playing() const { return Window->Stop1->isEnabled(); }
    std::unique_ptr<TWindowUnderTest> Window;
};

struct TSkipCase {
    const char* Name;
    std::vector<TKey> Keys;
    int32_t Target;  // -1: the song's length in whole 100 ms
};

void PrintTo(const TSkipCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class SkipKeyTest : public PlayerControlsTest, public ::testing::WithParamInterface<TSkipCase> {};

TEST_P(SkipKeyTest, MovesAStoppedSongThereAndLeavesItStopped) {
    Press(GetParam().Keys);
    const int32_t Target =
        GetParam().Target >= 0 ? GetParam().Target : Window->Router.Sequencer().Length() / 100 * 100;
    EXPECT_EQ(Window->Router.Sequencer().Position(), Target);
    EXPECT_EQ(Window->Song.SongTime, Target);
    EXPECT_FALSE(Playing());
    EXPECT_TRUE(Window->Play1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SkipKeyTest,
    ::testing::Values(
        TSkipCase{"Right", {{Qt::Key_Right}}, 5000},
        TSkipCase{"ShiftRight", {{Qt::Key_Right, Qt::ShiftModifier}}, 30000},
        TSkipCase{"BackFromTen", {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Left}}, 5000},
        TSkipCase{"ShiftLeftFromThirtyFive",
                  {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right},
                   {Qt::Key_Left, Qt::ShiftModifier}},
                  5000},
        TSkipCase{"LeftAtTheStartStaysThere", {{Qt::Key_Left}}, 0},
        TSkipCase{"Home", {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Home}}, 0},
        TSkipCase{"PastTheEndStopsAtIt",
                  {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier},
                   {Qt::Key_Right, Qt::ShiftModifier}},
                  -1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(PlayerControlsTest, SkippingWhilePlayingPlaysOnFromTheTargetWithItsNotesShown) {
    Window->Play1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Router.Sequencer().Position() > 300; }, 5000));
    Press({{Qt::Key_Right, Qt::ShiftModifier}});
    EXPECT_TRUE(Playing());
    const int32_t Target = Window->Song.SongTime;
    EXPECT_GE(Target, 30300);
    EXPECT_GE(Window->Router.Sequencer().Position(), Target);
    // The frame clock goes on from there: its time follows the sequencer past the target.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window->Song.SongTime >= Target + 200; }, 5000));
    EXPECT_LT(Window->Song.SongTime, Target + 5000);
    EXPECT_GT(Window->Song.NoteCursor, 0);
}

TEST_F(PlayerControlsTest, SpeedKeysStepWithinTheirRangeAndShowTheSpeedInTheBanner) {
    struct TStep {
        TKey Key;
        int Presses;
        int32_t Speed;
    };
    for (const TStep& Step : {TStep{{Qt::Key_BracketRight}, 1, 125}, TStep{{Qt::Key_BracketLeft}, 2, 90},
                              TStep{{Qt::Key_Backslash}, 1, 100}, TStep{{Qt::Key_BracketLeft}, 20, 25},
                              TStep{{Qt::Key_BracketRight}, 20, 200}}) {
        for (int I = 0; I < Step.Presses; ++I) Press({Step.Key});
        EXPECT_EQ(Window->Router.Sequencer().Speed(), Step.Speed);
        EXPECT_TRUE(Window->VolumeBanner1->isVisible());
        EXPECT_EQ(Window->VolumeBanner1->text(), QStringLiteral("Speed %1 %").arg(Step.Speed));
    }
    // The seek bar keeps the song's own time and length.
    EXPECT_EQ(Window->Router.Sequencer().Length(), Window->MediaPlayer1.Length());
}

TEST_F(PlayerControlsTest, AtHalfSpeedTheSongTakesTwiceAsLongToGetAsFar) {
    Window->PlayerControls->Slower1->trigger();  // 90
    Window->PlayerControls->SetSpeed(50);
    QElapsedTimer Wall;
    Wall.start();
    Window->Play1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Router.Sequencer().Position() >= 1000; }, 10000));
    // At 50 % a second of song takes two of real time; a busy machine only makes it longer.
    EXPECT_GE(Wall.elapsed(), 1800);
    // The pictures follow the song's time, not the clock's.
    EXPECT_LE(Window->Song.SongTime, Window->Router.Sequencer().Position() + 200);
}

TEST_F(PlayerControlsTest, LoopMarksFromTheKeysSetTheLoopAndClearLoopTakesItAway) {
    Press({{Qt::Key_Right}, {Qt::Key_A}, {Qt::Key_Right}, {Qt::Key_B}});
    ASSERT_TRUE(Window->Router.Sequencer().Loop().has_value());
    EXPECT_EQ(*Window->Router.Sequencer().Loop(), (TLoopSpan{5000, 10000}));
    EXPECT_EQ(Window->VolumeBanner1->text(), QStringLiteral("Loop 0:05.0 - 0:10.0"));
    auto* Marks = Window->ProgressBar1->findChild<TLoopMarksBar*>();
    ASSERT_NE(Marks, nullptr);
    EXPECT_FALSE(Marks->isHidden());

    // An end before the start is refused; the loop stays.
    Press({{Qt::Key_Home}, {Qt::Key_B}});
    EXPECT_EQ(*Window->Router.Sequencer().Loop(), (TLoopSpan{5000, 10000}));

    Press({{Qt::Key_C}});
    EXPECT_FALSE(Window->Router.Sequencer().Loop().has_value());
    EXPECT_TRUE(Marks->isHidden());

    // A new song starts without a loop.
    Press({{Qt::Key_Right}, {Qt::Key_A}, {Qt::Key_Right}, {Qt::Key_B}});
    Window->OpenSong(DemoSong);
    EXPECT_FALSE(Window->Router.Sequencer().Loop().has_value());
    EXPECT_FALSE(Window->PlayerControls->LoopMarks().Start().has_value());
}

TEST_F(PlayerControlsTest, APlayingLoopComesBackToItsStartAndThePicturesFollow) {
    Window->Router.Sequencer().SetLoop(TLoopSpan{2000, 3000});
    Window->Control.SkipTo(1500, false);
    Window->Play1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Router.Sequencer().LoopJumps() >= 2; }, 10000));
    for (int I = 0; I < 10; ++I) {
        QTest::qWait(100);
        EXPECT_GE(Window->Router.Sequencer().Position(), 2000);
        EXPECT_LE(Window->Router.Sequencer().Position(), 3000);
        EXPECT_LE(Window->Song.SongTime, 3100);
    }
    EXPECT_TRUE(Playing());
}

TEST_F(PlayerControlsTest, LoopKeysWhilePlayingLoopFromWhereTheyWerePressed) {
    Window->Play1->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Router.Sequencer().Position() > 500; }, 5000));
    Press({{Qt::Key_A}});
    const int32_t A = *Window->PlayerControls->LoopMarks().Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Router.Sequencer().Position() > A + 1000; }, 5000));
    Press({{Qt::Key_B}});
    const int32_t B = *Window->PlayerControls->LoopMarks().End();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window->Router.Sequencer().LoopJumps() >= 2; }, 10000));
    for (int I = 0; I < 10; ++I) {
        QTest::qWait(60);
        const int32_t At = Window->Router.Sequencer().Position();
        EXPECT_GE(At, A);
        EXPECT_LE(At, B + 250);
    }
}

TEST_F(PlayerControlsTest, PictureOffsetStepsByTenWithinTwoHundredAndIsRemembered) {
    TPlayerControls& Controls = *Window->PlayerControls;
    for (int I = 0; I < 3; ++I) Controls.PictureLater1->trigger();
    EXPECT_EQ(Window->FrameClock.PictureOffset(), 30);
    EXPECT_EQ(Controls.PictureOffset1->title(), QStringLiteral("Picture Offset (+30 ms)"));
    for (int I = 0; I < 30; ++I) Controls.PictureEarlier1->trigger();
    EXPECT_EQ(Window->FrameClock.PictureOffset(), -200);
    EXPECT_EQ(RuvoSettings().value(QStringLiteral("PictureOffset")).toInt(), -200);
    {
        TWindowUnderTest NextRun;
        EXPECT_EQ(NextRun.FrameClock.PictureOffset(), -200);
    }
    Controls.PictureNoOffset1->trigger();
    EXPECT_EQ(Window->FrameClock.PictureOffset(), 0);
}

TEST_F(PlayerControlsTest, TheGuideListsEveryKeyOfTheControls) {
    QFile Help(Window->HelpFile);
    ASSERT_TRUE(Help.open(QIODevice::ReadOnly));
    const QString Text = QString::fromUtf8(Help.readAll());
    TPlayerControls& C = *Window->PlayerControls;
    for (QAction* Item : {C.SkipBack1, C.SkipForward1, C.SkipBackLong1, C.SkipForwardLong1,
                          C.SkipHome1, C.Slower1, C.Faster1, C.NormalSpeed1, C.LoopStart1,
                          C.LoopEnd1, C.ClearLoop1}) {
        const QString Key = Item->shortcut().toString(QKeySequence::PortableText);
        EXPECT_TRUE(Text.contains(QStringLiteral("<b>") + Key + QStringLiteral("</b>")) ||
                    Text.contains(QStringLiteral("<b>") + Key + QStringLiteral(" /")) ||
                    Text.contains(QStringLiteral("/ ") + Key + QStringLiteral("</b>")) ||
                    Text.contains(QStringLiteral("/ ") + Key + QStringLiteral(" /")))
            << Key.toStdString();
    }
}

TEST_F(PlayerControlsTest, RepeatSongIsACheckedItemTheFrameClockFollows) {
    QAction* Repeat = Window->PlayerControls->RepeatSong1;
    EXPECT_FALSE(Window->FrameClock.RepeatSong());
    Repeat->trigger();
    EXPECT_TRUE(Repeat->isChecked());
    EXPECT_TRUE(Window->FrameClock.RepeatSong());
    Repeat->trigger();
    EXPECT_FALSE(Window->FrameClock.RepeatSong());
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's own settings, and no sound device needed.
    QTemporaryDir Config;
    setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    setenv("RUVO_SILENT_AUDIO", "1", 1);
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
