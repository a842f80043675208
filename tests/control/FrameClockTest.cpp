#include "control/FrameClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlaybackFakes.h"
#include "timeline/SongState.h"

namespace {

struct TTickCase {
    int32_t Position;                 // what the sequencer reports before the tick
    int32_t SongTime;                 // expected after the tick
    std::vector<int32_t> Dispatched;  // table indexes handed to PlayNote in this tick
    bool Animated;                    // the mode's AnimateFrame ran in this tick
    bool Ended;                       // this tick ended the song
};

struct TClockCase {
    const char* Name;
    int32_t Mode;
    std::vector<int32_t> Starts;  // StartTime of each table entry
    int32_t Length;
    int32_t SongTime;  // before the first tick
    int32_t NoteCursor;
    std::vector<TTickCase> Ticks;
};

// A song playing: the timer runs, Play and Banner are off as after PlayClick.
class FrameClockFixture : public ::testing::Test {
protected:
    FrameClockFixture() {
        Sequencer.Opened = true;
        Sequencer.Playing = true;
        View.TimerEnabled = true;
        View.StopEnabled = true;
        View.RewindEnabled = true;
    }

    void SetTable(const std::vector<int32_t>& Starts) {
        Song.NoteTable.clear();
        for (size_t I = 0; I < Starts.size(); ++I)
            Song.NoteTable.push_back({int32_t(I), 100, Starts[I], 1});  // Pitch = index
        Song.LastNote = int32_t(Starts.size()) - 1;
    }

    TCallLog Log;
    TFakeSequencer Sequencer{Log};
    TFakeView View{Log};
    TFakeStage Stage{Log};
    TSongState Song;
    TFrameClock Clock{Song, Sequencer, Stage, View};
};

class FrameClockTicks : public FrameClockFixture,
                        public ::testing::WithParamInterface<TClockCase> {};

TEST_P(FrameClockTicks, DispatchesAnimatesAndEnds) {
    const TClockCase& C = GetParam();
    SetTable(C.Starts);
    Sequencer.Len = C.Length;
    Song.VisualMode = C.Mode;
    Song.SongTime = C.SongTime;
    Song.NoteCursor = C.NoteCursor;

    for (size_t T = 0; T < C.Ticks.size(); ++T) {
        const TTickCase& Tick = C.Ticks[T];
        SCOPED_TRACE("tick " + std::to_string(T + 1));
        View.TimerEnabled = true;  // Play again after an end
        Sequencer.Pos = Tick.Position;
        Stage.Played.clear();
        Stage.Frames = 0;

        Clock.Ontimer();

        std::vector<int32_t> Got;
        for (const TNoteEntry& E : Stage.Played) Got.push_back(E.Pitch);
        EXPECT_EQ(Got, Tick.Dispatched);
        EXPECT_EQ(Stage.Frames, Tick.Animated ? 1 : 0);
        EXPECT_EQ(!View.TimerEnabled, Tick.Ended);
        if (Tick.Ended) {
            EXPECT_EQ(Song.SongTime, 0);
            EXPECT_EQ(Song.NoteCursor, 0);
            EXPECT_EQ(Sequencer.Pos, 0) << "rewound";
        } else {
            EXPECT_EQ(Song.SongTime, Tick.SongTime);
        }
    }
}

const int32_t kAny = 987654;  // a position that a free-running clock must not look at

const TClockCase kClockCases[] = {
    {"Position50RoundsDownToZero", 1, {0, 100, 200}, 1000, 0, 0, {{50, 0, {0}, true, false}}},
    // One step of grace: the slot just passed goes out with the current one.
    {"Position150RoundsUpTo200",
     1,
     {0, 100, 200, 300},
     1000,
     0,
     0,
     {{150, 200, {1, 2}, true, false}}},
    {"Position250RoundsTo200",
     1,
     {0, 100, 200, 300},
     1000,
     0,
     0,
     {{250, 200, {1, 2}, true, false}}},
    {"Position350RoundsTo400",
     1,
     {0, 100, 200, 300, 400, 500},
     1000,
     0,
     0,
     {{350, 400, {3, 4}, true, false}}},
    // Play starts the sequencer at once, so the first tick reads about 100 ms.
    {"FirstTickAt100DispatchesTheNotesAtZero",
     1,
     {0, 0, 100, 200},
     1000,
     0,
     0,
     {{103, 100, {0, 1, 2}, true, false}}},
    // A seek puts the cursor on the target's first note and SongTime on the target; the next
    // tick comes a step later.
    {"SeekDispatchesTheNotesAtItsTarget",
     1,
     {0, 5000, 5000, 5100, 5200},
     9000,
     5000,
     1,
     {{5098, 5100, {1, 2, 3}, true, false}}},
    {"JumpOf200DispatchesThePassedStep",
     2,
     {0, 100, 200, 300},
     1000,
     0,
     0,
     {{0, 0, {0}, true, false}, {200, 200, {1, 2}, true, false}}},
    {"JumpOf300DropsNotesOlderThanOneStep",
     2,
     {0, 100, 200, 300, 400, 500},
     1000,
     0,
     0,
     {{0, 0, {0}, true, false}, {100, 100, {1}, true, false}, {420, 400, {3, 4}, true, false}}},
    {"StallDropsEverythingButTheLastStep",
     3,
     {0, 100, 200, 300, 400, 500, 600, 700},
     1000,
     0,
     0,
     {{0, 0, {0}, true, false}, {690, 700, {6, 7}, true, false}}},
    {"EqualStartsTogetherInTableOrder",
     3,
     {0, 200, 200, 200, 300, 400},
     1000,
     0,
     0,
     {{0, 0, {0}, true, false}, {100, 100, {}, true, false}, {200, 200, {1, 2, 3}, true, false}}},
    {"EmptyTableFreeRunsToLengthPlus500",
     1,
     {},
     250,
     0,
     0,
     {{kAny, 100, {}, true, false},
      {kAny, 200, {}, true, false},
      {kAny, 300, {}, true, false},
      {kAny, 400, {}, true, false},
      {kAny, 500, {}, true, false},
      {kAny, 600, {}, true, false},
      {kAny, 700, {}, true, false},
      {kAny, 800, {}, false, true}}},
    // Until the last note has gone out the clock follows the sequencer, so that under load
    // (the sequencer ahead of the ticks) that note is not late; then it runs free.
    {"CursorOnLastNoteFollowsTheSequencer",
     1,
     {0, 300},
     1000,
     0,
     0,
     {{0, 0, {0}, true, false},
      {100, 100, {}, true, false},
      {200, 200, {}, true, false},
      {300, 300, {1}, true, false},
      {kAny, 400, {}, true, false}}},
    {"LastNoteOnTimeWhenTicksFallBehind",
     1,
     {0, 1000},
     5000,
     500,
     1,
     {{1000, 1000, {1}, true, false}, {kAny, 1100, {}, true, false}}},
    {"LastNoteTwoStepsBehindIsDroppedThenTheClockRunsFree",
     1,
     {0, 1000},
     5000,
     600,
     1,
     {{1200, 1200, {}, true, false}, {kAny, 1300, {}, true, false}}},
    {"NoteAtLengthPlus50NeverDispatched",
     1,
     {0, 1100},
     1050,
     1000,
     1,
     {{1100, 1100, {}, true, false}, {1200, 1200, {}, true, false}}},
    {"NoteJustBeforeLengthPlus50Dispatched",
     1,
     {0, 1100},
     1051,
     1000,
     1,
     {{1100, 1100, {1}, true, false}}},
    {"ModeOneStillAnimatesUntilLengthPlus500",
     1,
     {},
     1000,
     1300,
     0,
     {{kAny, 1400, {}, true, false}, {kAny, 1500, {}, false, true}}},
    {"FlareAnimatesInTheEndingTick",
     4,
     {},
     1000,
     1300,
     0,
     {{kAny, 1400, {}, true, false}, {kAny, 1500, {}, true, true}}},
    {"PlayAfterEndStartsAtZero",
     1,
     {0, 100},
     100,
     500,
     2,
     {{kAny, 600, {}, false, true}, {0, 0, {0}, true, false}, {100, 100, {1}, true, false}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameClockTicks, ::testing::ValuesIn(kClockCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FrameClockFixture, EndingTickAnimatesFlareThenResetsEverything) {
    SetTable({0});
    Song.VisualMode = 4;
    Song.SongTime = 1400;
    Song.NoteCursor = 1;
    Sequencer.Len = 1000;
    Sequencer.Pos = 1700;

    Clock.Ontimer();

    const TCallLog Expected = {"seq.Length",          "seq.Length",   "stage.AnimateFrame(4)",
                               "seq.Length",          "view.Timer=0", "seq.Rewind",
                               "stage.ResetTimeline", "view.Play=1",  "view.Rewind=0",
                               "view.Stop=0",         "view.Banner=1"};
    EXPECT_EQ(Log, Expected);
    EXPECT_EQ(Song.SongTime, 0);
    EXPECT_EQ(Song.NoteCursor, 0);
}

struct TSeekBarCase {
    const char* Name;
    bool Visible;
    int32_t PreviousSongTime;
    int32_t Length;
    int32_t Expected;  // -1: the bar is not moved
};

class FrameClockSeekBar : public FrameClockFixture,
                          public ::testing::WithParamInterface<TSeekBarCase> {};

TEST_P(FrameClockSeekBar, MovesOnWholeSecondsOfThePreviousTick) {
    const TSeekBarCase& C = GetParam();
    SetTable({});
    View.SeekBarShown = C.Visible;
    Song.SongTime = C.PreviousSongTime;
    Sequencer.Len = C.Length;

    Clock.Ontimer();

    EXPECT_EQ(View.SeekBarPosition, C.Expected);
}

const TSeekBarCase kSeekBarCases[] = {
    {"WholeSecond", true, 3000, 12000, 25},    {"Truncates", true, 2000, 3000, 66},
    {"NotWholeSecond", true, 3100, 12000, -1}, {"Hidden", false, 3000, 12000, -1},
    {"LengthZeroLeavesBar", true, 0, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameClockSeekBar, ::testing::ValuesIn(kSeekBarCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Ticks in a row: the bar moves in the tick after the song time has passed a whole second,
// however far the ticks step.
struct TSeekBarRunCase {
    const char* Name;
    int32_t SongTime;                // before the first tick
    std::vector<int32_t> Positions;  // the sequencer's, one per tick
    std::vector<int32_t> Bar;        // where each tick put the bar; -1: not moved
};

class FrameClockSeekBarRun : public FrameClockFixture,
                             public ::testing::WithParamInterface<TSeekBarRunCase> {};

TEST_P(FrameClockSeekBarRun, MovesOncePerWholeSecondPassed) {
    const TSeekBarRunCase& C = GetParam();
    SetTable({60000});  // a note far ahead: the clock follows the sequencer
    View.SeekBarShown = true;
    Song.SongTime = C.SongTime;
    Sequencer.Len = 10000;

    std::vector<int32_t> Bar;
    for (const int32_t Position : C.Positions) {
        Sequencer.Pos = Position;
        View.SeekBarPosition = -1;
        Clock.Ontimer();
        Bar.push_back(View.SeekBarPosition);
    }
    EXPECT_EQ(Bar, C.Bar);
}

const TSeekBarRunCase kSeekBarRunCases[] = {
    {"StepsOf100", 700, {800, 900, 1000, 1100, 1200}, {-1, -1, -1, 10, -1}},
    {"StepsOf200OverEverySecond",
     700,
     {900, 1100, 1300, 1500, 1700, 1900, 2100, 2300},
     {-1, -1, 11, -1, -1, -1, -1, 21}},
    {"StepOverTwoSeconds", 900, {3100, 3200}, {-1, 31}},
    {"SeekBackInsideASecond", 5300, {2400, 2500}, {-1, 24}},
    {"SameSecondNeverMoves", 4100, {4200, 4300, 4400}, {-1, -1, -1}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FrameClockSeekBarRun, ::testing::ValuesIn(kSeekBarRunCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FrameClockFixture, NothingOpenEndsTheTickWithTheSequencerError) {
    SetTable({0, 100});
    Sequencer.Opened = false;
    try {
        Clock.Ontimer();
        FAIL() << "no error";
    } catch (const EMCIDeviceError& E) {
        EXPECT_STREQ(E.what(), "No MCI device open");
    }
}

// --- the player's controls: speed, loop, picture offset, repeat --------------------------------

std::vector<int32_t> PitchesOf(const std::vector<TNoteEntry>& Played) {
    std::vector<int32_t> Out;
    for (const TNoteEntry& N : Played) Out.push_back(N.Pitch);
    return Out;
}

struct TFreeRunCase {
    const char* Name;
    int32_t Speed;
    std::vector<int32_t> SongTimes;  // after each tick, from 1000
};

class FrameClockFreeRun : public FrameClockFixture,
                          public ::testing::WithParamInterface<TFreeRunCase> {};

// Past the last note the clock runs on its own, in song time at the song's speed, so that the
// tail (and the end) take as long as the sound's.
TEST_P(FrameClockFreeRun, StepsWholeHundredsAtTheSpeedOnAverage) {
    SetTable({0});
    Song.NoteCursor = 1;
    Song.SongTime = 1000;
    Sequencer.Len = 10000;
    Sequencer.Speed_ = GetParam().Speed;
    std::vector<int32_t> Times;
    for (size_t I = 0; I < GetParam().SongTimes.size(); ++I) {
        Clock.Ontimer();
        Times.push_back(Song.SongTime);
    }
    EXPECT_EQ(Times, GetParam().SongTimes);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, FrameClockFreeRun,
    ::testing::Values(TFreeRunCase{"AsWritten", 100, {1100, 1200, 1300, 1400}},
                      TFreeRunCase{"Half", 50, {1000, 1100, 1100, 1200}},
                      TFreeRunCase{"Quarter", 25, {1000, 1000, 1000, 1100}},
                      TFreeRunCase{"ThreeQuarters", 75, {1000, 1100, 1200, 1300}},
                      TFreeRunCase{"Double", 200, {1200, 1400, 1600, 1800}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TGraceCase {
    const char* Name;
    int32_t Speed;
    int32_t Position;              // of the second tick, the first at 0
    std::vector<int32_t> Shown;    // notes at 0, 100, 200 and 300 ms
};

class FrameClockGrace : public FrameClockFixture,
                        public ::testing::WithParamInterface<TGraceCase> {};

// A fast song moves further each tick: a note is dropped only once it is two ticks of song
// time old, as at normal speed, so that every note of a song at 200 % is still shown.
TEST_P(FrameClockGrace, KeepsANoteWhileItIsLessThanATickOfSongTimeOld) {
    SetTable({0, 100, 200, 300, 5000, 5100});
    Sequencer.Len = 10000;
    Sequencer.Speed_ = GetParam().Speed;
    Clock.Ontimer();
    Stage.Played.clear();
    Sequencer.Pos = GetParam().Position;
    Clock.Ontimer();
    EXPECT_EQ(PitchesOf(Stage.Played), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, FrameClockGrace,
    ::testing::Values(TGraceCase{"AsWrittenDropsTwoStepsOld", 100, 300, {2, 3}},
                      TGraceCase{"DoubleKeepsTwoTicksOfItsSongTime", 200, 400, {1, 2, 3}},
                      TGraceCase{"DoubleDropsOlder", 200, 600, {3}},
                      TGraceCase{"SlowAsWritten", 50, 300, {2, 3}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FrameClockFixture, ALoopJumpBringsTheNotesFromTheLoopsStartAgain) {
    SetTable({0, 100, 200, 300, 400, 500, 600, 700});
    Sequencer.Len = 10000;
    Sequencer.Loop_ = TLoopSpan{280, 600};
    for (int32_t Pos : {0, 100, 200, 300, 400, 500}) {
        Sequencer.Pos = Pos;
        Clock.Ontimer();
    }
    // The sequencer came back to the loop's start: 280 ms, whose notes start at 300.
    Sequencer.Jumps = 1;
    Sequencer.Pos = 290;
    Clock.Ontimer();
    Sequencer.Pos = 390;
    Clock.Ontimer();
    EXPECT_EQ(PitchesOf(Stage.Played), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 3, 4}));
    EXPECT_TRUE(View.TimerEnabled);
}

TEST_F(FrameClockFixture, ALoopPastTheLastNoteKeepsFollowingTheSequencer) {
    SetTable({0, 100});
    Song.NoteCursor = 2;
    Song.SongTime = 900;
    Sequencer.Len = 1000;
    Sequencer.Loop_ = TLoopSpan{0, 1000};
    Sequencer.Pos = 200;
    Clock.Ontimer();
    EXPECT_EQ(Song.SongTime, 200);
    EXPECT_TRUE(View.TimerEnabled);
}

struct TOffsetCase {
    const char* Name;
    int32_t Speed;
    int32_t Offset;
    int32_t Position;
    int32_t SongTime;
};

class FrameClockOffset : public FrameClockFixture,
                         public ::testing::WithParamInterface<TOffsetCase> {};

// The offset is real time: at another speed it is that much song time times the speed.
TEST_P(FrameClockOffset, ThePicturesTakeTheSoundsPositionLessTheOffset) {
    SetTable({0, 5000, 6000});
    Sequencer.Len = 10000;
    Sequencer.Speed_ = GetParam().Speed;
    Clock.SetPictureOffset(GetParam().Offset);
    Sequencer.Pos = GetParam().Position;
    Clock.Ontimer();
    EXPECT_EQ(Song.SongTime, GetParam().SongTime);
}

INSTANTIATE_TEST_SUITE_P(Offsets, FrameClockOffset,
                         ::testing::Values(TOffsetCase{"None", 100, 0, 1000, 1000},
                                           TOffsetCase{"Later", 100, 200, 1000, 800},
                                           // 1150: ties to even
                                           TOffsetCase{"Earlier", 100, -150, 1000, 1200},
                                           TOffsetCase{"LaterAtTheStart", 100, 200, 0, -200},
                                           // 100 ms of song time, and 25 of centring: 875
                                           TOffsetCase{"LaterAtHalfSpeed", 50, 200, 1000, 900},
                                           // centring alone: 1050 rounds to 1000
                                           TOffsetCase{"NoneAtDoubleSpeed", 200, 0, 1000, 1000},
                                           TOffsetCase{"NoneAtDoubleSpeedPastHalf", 200, 0, 1010, 1100}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(FrameClockFixture, RepeatSongPlaysAgainFromTheStartInsteadOfEnding) {
    SetTable({0});
    Song.VisualMode = 2;
    Song.SongTime = 1400;
    Song.NoteCursor = 1;
    Sequencer.Len = 1000;
    Clock.SetRepeatSong(true);

    Clock.Ontimer();

    const TCallLog Expected = {"seq.Length", "seq.Length", "seq.Length", "seq.Rewind",
                               "stage.ResetTimeline", "seq.Play"};
    EXPECT_EQ(Log, Expected);
    EXPECT_EQ(Song.SongTime, 0);
    EXPECT_EQ(Song.NoteCursor, 0);
    EXPECT_TRUE(View.TimerEnabled);
    EXPECT_TRUE(Sequencer.Playing);
}

}  // namespace
