/*
 * Runs the commands behind the main window's menus and seek bar against a fake sequencer, view and
 * stage, while the MIDI reader and note table are real and read small songs from a temporary
 * folder. The fakes write their calls into one shared log, so a test can compare the order of
 * steps across all three. The control and the frame clock work on the same song state, which is
 * how a seek or a stop made by one reaches the next tick of the other. No real timer runs: tests
 * tick the clock by hand and move the fake sequencer's position themselves.
 */
#include "control/PlaybackControl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "PlaybackFakes.h"
#include "midi/MidiError.h"
#include "midi/MidiFile.h"
#include "control/FrameClock.h"
#include "timeline/NoteTable.h"
#include "control/OpenError.h"
#include "timeline/SongState.h"
#include "tests/support/SmfBuilder.h"

namespace {

namespace fs = std::filesystem;

// Songs written once per test program: at 120 beats per minute and 96 ticks per quarter a
// quarter lasts 500 ms.
class SongFiles {
public:
    SongFiles() {
        // The process id in the folder name keeps test programs that run at the same time from
        // writing over or deleting each other's files.
        Dir = fs::temp_directory_path() / ("ruvo-playback-control-" + std::to_string(getpid()));
        fs::create_directories(Dir);
        smf::Track Conductor;
        // 500000 microseconds per quarter at 96 ticks per quarter puts the three notes below, each
        // one quarter long and following the last at once, at 0, 500 and 1000 ms.
        Conductor.Tempo(0, 500000).EndOfTrack(0);
        smf::Track Melody;
        Melody.NoteOn(0, 0, 60, 100)
            .NoteOff(96, 0, 60)
            .NoteOn(0, 0, 62, 100)
            .NoteOff(96, 0, 62)
            .NoteOn(0, 0, 64, 100)
            .NoteOff(96, 0, 64)
            .EndOfTrack(0);
        smf::Write(Good = (Dir / "song.mid").string(), smf::File(1, 96, {Conductor, Melody}));
        // The same bytes as the good song under another name, so a test can tell the two apart by
        // title and path but not by their notes.
        smf::Write(Other = (Dir / "other.mid").string(), smf::File(1, 96, {Conductor, Melody}));
        smf::Write(Garbage = (Dir / "garbage.mid").string(), smf::Bytes{'n', 'o', 't', ' '});
        // A division of 0 gets through the reader and fails later, when the note table is built.
        // The garbage file above already fails in the reader, so the two reach different stages of
        // an open.
        smf::Write(NoDivision = (Dir / "nodivision.mid").string(),
                   smf::File(1, 0, {Conductor, Melody}));
        // Nothing is written under this path; opening it has to fail in the reader.
        Missing = (Dir / "missing.mid").string();
    }
    ~SongFiles() { fs::remove_all(Dir); }

    fs::path Dir;
    std::string Good, Other, Garbage, NoDivision, Missing;
};

// The files are written on the first call and removed when the static object is destroyed at
// program exit, so the tests share them and must not change them.
const SongFiles& Files() {
    static const SongFiles Instance;
    return Instance;
}

// The main window's playback with fakes at the seams and the real reader and note table.
class ControlFixture : public ::testing::Test {
public:
    // The path stands for the user's choice in the file dialog, which the fake view hands out when
    // OpenClick asks for it.
    void Open(const std::string& Path) {
        View.NextPath = Path;
        Control.OpenClick();
    }
    // Plays on for Ms of music, ticking the clock every 100 ms as the timer would, the first
    // tick at once.
    void Advance(int32_t Ms) {
        // Each round ticks first and moves the sequencer afterwards. From position 0, Advance(700)
        // ticks at 0, 100 and so on up to 600 and leaves the position at 700, so a note at 700
        // would not be shown yet.
        for (int32_t T = 0; T < Ms && View.TimerEnabled; T += 100) {
            Clock.Ontimer();
            Sequencer.Pos += 100;
        }
    }
    void RunToEnd() {
        // The limit of 1000 ticks keeps a song that fails to end from hanging the test; the timer
        // is then still on, which the caller's checks notice.
        for (int I = 0; I < 1000 && View.TimerEnabled; ++I) {
            Clock.Ontimer();
            // The ending tick rewinds the sequencer to 0 and turns the timer off, so the timer is
            // asked again before moving on; otherwise the position would be 100 after the end. At
            // the song's length the sequencer stands still while the clock runs out the tail by
            // itself.
            if (View.TimerEnabled && Sequencer.Pos < Sequencer.Len) Sequencer.Pos += 100;
        }
    }
    // A File/Open that must fail: an EOpenError around a TFailure. Gives the message.
    template <class TFailure>
    std::string OpenFailing(const std::string& Path) {
        // An error that is not an EOpenError is not caught here and fails the test by leaving it.
        try {
            Open(Path);
        } catch (const EOpenError& Error) {
            try {
                // This returns normally when the error carries no nested one, so reaching the next
                // line is itself the failure.
                std::rethrow_if_nested(Error);
                ADD_FAILURE() << "nothing nested";
            } catch (const TFailure&) {
            } catch (...) {
                ADD_FAILURE() << "a failure of another kind nested";
            }
            return Error.what();
        }
        // A non-fatal failure, because the fatal gtest macros need a function returning void. The
        // empty text returned lets the caller's own comparisons go on.
        ADD_FAILURE() << "the open did not fail";
        return {};
    }
    void ClickBar(int32_t X) {
        // With a width of 640 the click stands for X * 100 / 640 per cent, rounded down: 7 gives 1
        // and 321 gives 50.
        Control.ProgressBar1MouseDown(TMouseButton::mbLeft, ssLeft, X, 640);
    }

    // Members are built in the order of declaration: the log must come before the fakes that take
    // it, and the song, file and fakes before the control and clock that are built on them.
    TCallLog Log;
    TFakeSequencer Sequencer{Log};
    TFakeView View{Log};
    TFakeStage Stage{Log};
    TSongState Song;
    TMidiFile MidiFile1;
    TPlaybackControl Control{Song, MidiFile1, Sequencer, Stage, View};
    TFrameClock Clock{Song, Sequencer, Stage, View};
};

// --- the state table ---------------------------------------------------------------------

enum class TSeq {
    Nothing,
    AtZeroStopped,
    Playing,
    StoppedInside,
};

// The rows of the case table are filled by position, so the five flags must keep this order: Play,
// Stop, Rewind, Banner, Timer.
struct TRow {
    bool Play, Stop, Rewind, Banner, Timer;
    TSeq Sequencer;
};

// The two failing opens break at different stages. Garbage fails while it is read, when the
// sequencer still holds the old song; a refusal comes from the sequencer after the old song has
// been given up, so nothing is loaded afterwards.
enum class TAct { Open, OpenRefused, OpenGarbage, Play, Stop, Advance, End, ShowBar, Click };

struct TStateCase {
    const char* Name;
    std::vector<TAct> Acts;
    TRow Expected;
};

class StateTable : public ControlFixture, public ::testing::WithParamInterface<TStateCase> {};

// The acts run in order on one fixture and only the state after the last one is compared, so a
// case shows where a path ends, not what it passes through.
TEST_P(StateTable, Transitions) {
    for (TAct A : GetParam().Acts) {
        switch (A) {
            case TAct::Open:
                Open(Files().Good);
                break;
            case TAct::OpenRefused:
                // The refusal lasts for this one act, so that a later Open in the same case can
                // succeed.
                Sequencer.RefuseOpen = true;
                OpenFailing<EMCIDeviceError>(Files().Other);
                Sequencer.RefuseOpen = false;
                break;
            case TAct::OpenGarbage:
                OpenFailing<EMidiFileError>(Files().Garbage);
                break;
            case TAct::Play:
                Control.PlayClick();
                break;
            case TAct::Stop:
                Control.StopClick();
                break;
            case TAct::Advance:
                Advance(700);
                break;
            case TAct::End:
                RunToEnd();
                break;
            case TAct::ShowBar:
                // Despite its name this command brings up the seek bar, as SeekBarPress checks; it
                // does not move the song.
                Control.Rewind1Click();
                break;
            case TAct::Click:
                ClickBar(321);
                break;
        }
    }
    const TRow& E = GetParam().Expected;
    EXPECT_EQ(View.PlayEnabled, E.Play);
    EXPECT_EQ(View.StopEnabled, E.Stop);
    EXPECT_EQ(View.RewindEnabled, E.Rewind);
    EXPECT_EQ(View.BannerVisible, E.Banner);
    EXPECT_EQ(View.TimerEnabled, E.Timer);
    // The song's flag and the sequencer must agree after any path, since closing relies on the
    // flag to decide whether there is something to stop.
    EXPECT_EQ(Song.FileLoaded, Sequencer.Opened);
    // After every open, failed or not, the window shows the song that is loaded, or none.
    EXPECT_FALSE(View.BuildBarVisible);
    // A fixed title is enough here because the good song is the one file these acts ever open with
    // success; the refused and garbage names must not stay behind.
    EXPECT_EQ(Song.SongTitle, Sequencer.Opened ? "song.mid" : "");
    EXPECT_EQ(View.BannerText, Song.SongTitle);
    switch (E.Sequencer) {
        case TSeq::Nothing:
            EXPECT_FALSE(Sequencer.Opened);
            break;
        case TSeq::AtZeroStopped:
            EXPECT_TRUE(Sequencer.Opened && !Sequencer.Playing);
            EXPECT_EQ(Sequencer.Pos, 0);
            break;
        case TSeq::Playing:
            EXPECT_TRUE(Sequencer.Opened && Sequencer.Playing);
            break;
        case TSeq::StoppedInside:
            EXPECT_TRUE(Sequencer.Opened && !Sequencer.Playing);
            // The position has to be above 0 to tell a song stopped on its way from one that was
            // rewound.
            EXPECT_GT(Sequencer.Pos, 0);
            break;
    }
}

using A = TAct;
// Some rows look odd until the path is followed. In SeekFromEnded the end turned Rewind off and
// the banner on; the click then starts the sequencer and timer but changes no menus, so the song
// plays with Play on, Stop and Rewind off and the banner still showing.
const TStateCase kStateCases[] = {
    {"NoSong", {}, {false, false, false, false, false, TSeq::Nothing}},
    {"Opened", {A::Open}, {true, false, true, true, false, TSeq::AtZeroStopped}},
    {"Playing", {A::Open, A::Play}, {false, true, true, false, true, TSeq::Playing}},
    {"Stopped",
     {A::Open, A::Play, A::Advance, A::Stop},
     {true, false, true, false, false, TSeq::StoppedInside}},
    {"PlayAfterStop",
     {A::Open, A::Play, A::Advance, A::Stop, A::Play},
     {false, true, true, false, true, TSeq::Playing}},
    {"Ended", {A::Open, A::Play, A::End}, {true, false, false, true, false, TSeq::AtZeroStopped}},
    {"PlayAfterEnd",
     {A::Open, A::Play, A::End, A::Play},
     {false, true, true, false, true, TSeq::Playing}},
    // Stop keeps its state through File/Open.
    {"OpenWhilePlaying",
     {A::Open, A::Play, A::Advance, A::Open},
     {true, true, true, true, false, TSeq::AtZeroStopped}},
    {"OpenAfterEnd",
     {A::Open, A::Play, A::End, A::Open},
     {true, false, true, true, false, TSeq::AtZeroStopped}},
    // A seek plays without the menu changes of Play.
    {"SeekFromStopped",
     {A::Open, A::Play, A::Advance, A::Stop, A::ShowBar, A::Click},
     {true, false, true, false, true, TSeq::Playing}},
    {"SeekFromOpened",
     {A::Open, A::ShowBar, A::Click},
     {true, false, true, true, true, TSeq::Playing}},
    {"SeekFromEnded",
     {A::Open, A::ShowBar, A::Play, A::End, A::Click},
     {true, false, false, true, true, TSeq::Playing}},
    // Failed opens: the menus follow what the sequencer still holds.
    {"RefusedFirstOpen", {A::OpenRefused}, {false, false, false, false, false, TSeq::Nothing}},
    {"RefusedWhilePlaying",
     {A::Open, A::Play, A::Advance, A::OpenRefused},
     {false, false, false, false, false, TSeq::Nothing}},
    {"RefusedAfterOpened",
     {A::Open, A::OpenRefused},
     {false, false, false, false, false, TSeq::Nothing}},
    {"GarbageAfterOpened",
     {A::Open, A::OpenGarbage},
     {true, false, true, true, false, TSeq::AtZeroStopped}},
    {"GarbageAfterEnd",
     {A::Open, A::Play, A::End, A::OpenGarbage},
     {true, false, false, true, false, TSeq::AtZeroStopped}},
    {"GarbageFirstOpen", {A::OpenGarbage}, {false, false, false, false, false, TSeq::Nothing}},
    // Stopped, waiting under its title again.
    {"GarbageWhilePlayingLeavesOldSongStopped",
     {A::Open, A::Play, A::Advance, A::OpenGarbage},
     {true, false, true, true, false, TSeq::StoppedInside}},
    {"OldSongPlaysAfterGarbage",
     {A::Open, A::Play, A::Advance, A::OpenGarbage, A::Play},
     {false, true, true, false, true, TSeq::Playing}},
    {"OpenAfterRefusedOpen",
     {A::OpenRefused, A::Open},
     {true, false, true, true, false, TSeq::AtZeroStopped}},
};

// The case names become part of the test names, so they must be unique within a table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StateTable, ::testing::ValuesIn(kStateCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- File/Open -----------------------------------------------------------------------------

TEST_F(ControlFixture, OpenReadsBuildsOpensAndBuildsTheSceneInOrder) {
    // A mode other than the one a new song state starts with, so that the final EnterMode(3) in
    // the log proves the song's mode was used.
    Song.VisualMode = 3;
    Open(Files().Good);

    EXPECT_EQ(Song.SongTitle, "song.mid");
    EXPECT_EQ(View.BannerText, "song.mid");
    EXPECT_TRUE(Song.FileLoaded);
    EXPECT_EQ(Sequencer.FileName, Files().Good);
    // LastNote is the index of the last entry, not a count: three notes give 2.
    EXPECT_EQ(Song.LastNote, 2);
    ASSERT_EQ(Song.NoteTable.size(), 3u);
    EXPECT_EQ(Song.NoteTable[1].StartTime, 500);
    EXPECT_FALSE(View.BuildBarPositions.empty());
    // The sequencer is opened after the build bar has come up and the table is done, and its
    // position is asked for after the scene is cleared, because that answer decides whether
    // EnterMode follows.
    const TCallLog Expected = {"view.OpenDialog", "view.BannerText(song.mid)",
                               "view.BuildBar=1", "stage.ResetTimeline",
                               "view.Repaint",    "view.Banner=1",
                               "seq.Open",        "seq.TimeFormat",
                               "view.SeekBarPosition(0)",
                               "view.BuildBar=0", "view.Play=1",
                               "view.Rewind=1",   "stage.ClearScene",
                               "seq.Position",    "stage.EnterMode(3)"};
    EXPECT_EQ(Log, Expected);
}

TEST_F(ControlFixture, OpenWhilePlayingStopsAndClearsBeforeReading) {
    Open(Files().Good);
    Control.PlayClick();
    Advance(600);
    // Makes sure the cursor has moved, or the check for 0 at the end would prove nothing.
    ASSERT_GT(Song.NoteCursor, 0);
    Log.clear();

    Open(Files().Other);

    // Only the start of the log is compared: the old song is halted, timer first and then
    // sequencer, and its scene cleared before the new title appears. The steps after that are
    // covered by the test above.
    const TCallLog Head = {"view.OpenDialog",
                           "seq.Position",
                           "view.Timer=0",
                           "seq.Stop",
                           "stage.ClearScene",
                           "stage.ResetTimeline",
                           "view.BannerText(other.mid)"};
    EXPECT_EQ(TCallLog(Log.begin(), Log.begin() + Head.size()), Head);
    EXPECT_EQ(Song.SongTime, 0);
    EXPECT_EQ(Song.NoteCursor, 0);
}

TEST_F(ControlFixture, CancelledDialogChangesNothing) {
    Open(Files().Good);
    Log.clear();
    // An empty path is the fake dialog's way of saying that the user cancelled.
    View.NextPath.reset();
    Control.OpenClick();
    EXPECT_EQ(Log, TCallLog{"view.OpenDialog"});
}

TEST_F(ControlFixture, SceneIsNotBuiltWhenTheSequencerDoesNotStartAtZero) {
    // A sequencer that reports a position after opening: the scene is only cleared.
    struct TLateSequencer : TFakeSequencer {
        using TFakeSequencer::TFakeSequencer;
        // The base call still logs, so the log differs from a normal open only by what the control
        // does with a position of 1 instead of 0.
        int32_t Position() override { return TFakeSequencer::Position() + 1; }
    } Late{Log};
    TPlaybackControl LateControl{Song, MidiFile1, Late, Stage, View};
    View.NextPath = Files().Good;
    LateControl.OpenClick();
    // The position query is the last call of all: no EnterMode comes after it.
    EXPECT_EQ(Log.back(), "seq.Position");
    EXPECT_EQ(Log[Log.size() - 2], "stage.ClearScene");
}

TEST(SongTitle, IsTheTextAfterTheLastSeparator) {
    struct TCase {
        std::string Path, Title;
    };
    // Either kind of slash counts and the rightmost one wins, even in a mixed path: the last case
    // but one cuts at the backslash before b.mid. Without a separator the whole text is the title.
    for (const TCase& C : std::vector<TCase>{{"C:\\Music\\song.mid", "song.mid"},
                                             {"/home/u/music/song.mid", "song.mid"},
                                             {"/home/u\\odd/a\\b.mid", "b.mid"},
                                             {"plain.mid", "plain.mid"}}) {
        TCallLog Log;
        TFakeSequencer Sequencer{Log};
        TFakeView View{Log};
        TFakeStage Stage{Log};
        TSongState Song;
        TMidiFile MidiFile1;
        TPlaybackControl Control{Song, MidiFile1, Sequencer, Stage, View};
        View.NextPath = C.Path;  // no such file: the title is shown before the read fails
        try {
            Control.OpenClick();
            ADD_FAILURE() << "no error";
        } catch (const EOpenError& Error) {
            const std::string Message = Error.what();
            // Only the first line is compared, as the reader's own text follows below it.
            EXPECT_EQ(Message.substr(0, Message.find('\n')), "Cannot open \"" + C.Title + "\":");
        }
        // Entry 0 is the dialog, so entry 1 is the first thing the control does with the chosen
        // path. This holds because each case has its own log and no song loaded before it.
        EXPECT_EQ(Log[1], "view.BannerText(" + C.Title + ")") << C.Path;
    }
}

// --- failed opens --------------------------------------------------------------------------

struct TBadFileCase {
    const char* Name;
    // A pointer to a member lets the constant table name a path without creating the files while
    // the program's static objects are set up; the test applies it to Files() when it runs.
    std::string SongFiles::*File;
    bool NoteTableError;  // else a reader error
};

class BadFile : public ControlFixture, public ::testing::WithParamInterface<TBadFileCase> {};

TEST_P(BadFile, PropagatesAndLeavesThePreviousSongPlayable) {
    Open(Files().Good);
    Control.PlayClick();
    Advance(700);
    // The position, 700 here, and a copy of the table are taken before the failing open, so the
    // checks below compare with the song as it was while playing.
    const int32_t Where = Sequencer.Pos;
    const auto Table = Song.NoteTable;

    if (GetParam().NoteTableError)
        OpenFailing<ENoteTableError>(Files().*GetParam().File);
    else
        OpenFailing<EMidiFileError>(Files().*GetParam().File);

    EXPECT_TRUE(Song.FileLoaded);
    EXPECT_EQ(Sequencer.FileName, Files().Good);
    EXPECT_EQ(Sequencer.Pos, Where);
    EXPECT_EQ(Song.NoteTable.size(), Table.size());
    // The window is the loaded song's: its title, no build bar.
    EXPECT_EQ(Song.SongTitle, "song.mid");
    EXPECT_EQ(View.BannerText, "song.mid");
    EXPECT_FALSE(View.BuildBarVisible);
    // The open had already cleared the scene of the playing song, so the failure path has to build
    // it again as its last step; mode 1 is what the song state starts with.
    EXPECT_EQ(Log.back(), "stage.EnterMode(1)") << "the stopped song's scene is rebuilt";

    // Play goes on from where the song stood, and the song ends normally.
    Control.PlayClick();
    EXPECT_TRUE(Sequencer.Playing);
    // Runs from 700 through the last note at 1000 and on to the end, which shows that the restored
    // table, cursor and position still fit together.
    RunToEnd();
    EXPECT_FALSE(View.TimerEnabled);
    EXPECT_EQ(Sequencer.Pos, 0);
    // And the next good file opens.
    Open(Files().Other);
    EXPECT_EQ(Sequencer.FileName, Files().Other);
}

const TBadFileCase kBadFiles[] = {
    {"Garbage", &SongFiles::Garbage, false},
    {"Missing", &SongFiles::Missing, false},
    {"NoDivision", &SongFiles::NoDivision, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Below the file's name: the failure's own text, with a plain word when the file is no MIDI
// file at all; for an empty file or a folder only the plain word, the one thing that is true.
struct TMessageCase {
    // The name also serves as the file's name in the shared folder, so it must differ from case to
    // case.
    const char* Name;
    // No value and an empty string are different cases: the first writes no file, the second
    // writes one of zero bytes.
    std::optional<std::string> Content;  // none: no such file
    const char* Below;                   // after the first line
    bool Folder = false;
};

class OpenMessage : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(OpenMessage, NamesTheFileAndSaysWhatIsTrue) {
    const fs::path Path = Files().Dir / (std::string(GetParam().Name) + ".mid");
    if (GetParam().Folder) fs::create_directories(Path);
    // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end of
    // this statement, so the file is complete before the message function looks at it.
    if (GetParam().Content) std::ofstream(Path, std::ios::binary) << *GetParam().Content;
    EXPECT_EQ(OpenErrorMessage(Path.string(), "x.mid", "The reader's text"),
              std::string("Cannot open \"x.mid\":\n") + GetParam().Below);
}

// The contents with zero bytes carry an explicit length, since a string built from a plain literal
// would stop at the first zero. The two RIFF cases differ in the word at offset 8: WAVE is no
// song, while RMID is a MIDI file in a RIFF wrapper and gets no extra line.
const TMessageCase kMessages[] = {
    {"Empty", std::string(), "The file is empty."},
    {"Folder", std::nullopt, "This is a folder, not a file.", true},
    {"Text", std::string("These bytes are no song"), "The reader's text\nThis is not a MIDI file."},
    {"HeaderWordCut", std::string("MTh"), "The reader's text\nThis is not a MIDI file."},
    {"WaveInRiff", std::string("RIFF\x24\0\0\0WAVEfmt ", 16),
     "The reader's text\nThis is not a MIDI file."},
    {"MidiHeaderWord", std::string("MThd\0\0\0\6", 8), "The reader's text"},
    {"RiffMidi", std::string("RIFF\x24\0\0\0RMIDdata", 16), "The reader's text"},
    {"Missing", std::nullopt, "The reader's text"},
};

INSTANTIATE_TEST_SUITE_P(Files, OpenMessage, ::testing::ValuesIn(kMessages),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlFixture, RefusedOpenLeavesNoStopThatFails) {
    Open(Files().Good);
    Control.PlayClick();
    Advance(700);
    Sequencer.RefuseOpen = true;
    EXPECT_EQ(OpenFailing<EMCIDeviceError>(Files().Other),
              "Cannot open \"other.mid\":\nCannot play this file");
    EXPECT_FALSE(Song.FileLoaded);
    EXPECT_EQ(Song.SongTitle, "") << "nothing is loaded any more";
    EXPECT_FALSE(View.BannerVisible);
    EXPECT_EQ(Song.LastNote, 2) << "the new table was built before the sequencer refused";

    // Neither closing nor the next open reaches the empty sequencer.
    Sequencer.RefuseOpen = false;
    // Closing must see that no song is loaded and leave the sequencer alone, because a stop with
    // nothing open throws.
    EXPECT_NO_THROW(Control.Close1Click());
    EXPECT_NO_THROW(Control.FormClose());
    EXPECT_NO_THROW(Open(Files().Good));
    EXPECT_TRUE(Song.FileLoaded);
}

TEST_F(ControlFixture, CommandsWithNothingOpenFailWithTheSequencerMessage) {
    Control.Rewind1Click();
    // Each command is caught inside the loop, so one that fails to throw does not hide the others.
    // The sequencer's error arrives as it is, without the EOpenError wrapping that a failed open
    // has.
    for (const std::function<void()>& Command : std::vector<std::function<void()>>{
             [this] { Control.PlayClick(); }, [this] { Control.StopClick(); },
             [this] { ClickBar(321); }}) {
        try {
            Command();
            ADD_FAILURE() << "no error";
        } catch (const EMCIDeviceError& E) {
            EXPECT_STREQ(E.what(), "No MCI device open");
        }
    }
}

// --- closing -------------------------------------------------------------------------------

TEST_F(ControlFixture, CloseStopsOnlyWhenASongIsLoaded) {
    Control.Close1Click();
    Control.FormClose();
    EXPECT_TRUE(Log.empty());

    Open(Files().Good);
    Control.PlayClick();
    Log.clear();
    Control.Close1Click();
    EXPECT_EQ(Log, (TCallLog{"seq.Stop", "view.Timer=0", "view.Repaint"}));
    EXPECT_FALSE(Sequencer.Playing);
}

// --- the seek bar --------------------------------------------------------------------------

struct TSeekCase {
    const char* Name;
    // Target is in milliseconds. BarPosition is the per cent the bar ends on, or -1 when the seek
    // leaves it alone.
    int32_t X, Width, Length, Target, BarPosition;
};

class SeekArithmetic : public ControlFixture, public ::testing::WithParamInterface<TSeekCase> {};

TEST_P(SeekArithmetic, TargetIsWholePerCentsOfTheLengthInWhole100ms) {
    const TSeekCase& C = GetParam();
    Sequencer.LengthOnOpen = C.Length;
    Open(Files().Good);
    View.SeekBarPosition = -1;  // the open set 0; a seek that does not refresh leaves this
    Control.ProgressBar1MouseDown(TMouseButton::mbLeft, ssLeft, C.X, C.Width);
    EXPECT_EQ(Song.SongTime, C.Target);
    EXPECT_EQ(Sequencer.Pos, C.Target);
    EXPECT_EQ(View.SeekBarPosition, C.BarPosition);
}

// In TruncatesTo100ms, 320 of 640 is 50 per cent, and half of 12345 is 6172, cut to 6100. The bar
// is then set from that target, 6100 of 12345, which is 49 and not the 50 that was clicked. In the
// long song 100000000 times 50 exceeds 32 bits, so the product needs a wider type. A length of 0
// allows no per cent at all, so the bar stays.
const TSeekCase kSeekCases[] = {
    {"Middle", 321, 640, 200000, 100000, 50},
    {"NearStartIsZero", 3, 640, 200000, 0, 0},
    {"OnePerCent", 7, 640, 200000, 2000, 1},
    {"RightEdge", 639, 640, 200000, 198000, 99},
    {"TruncatesTo100ms", 320, 640, 12345, 6100, 49},
    {"LongSongDoesNotOverflow", 320, 640, 100000000, 50000000, 50},
    {"LengthZeroLeavesBar", 320, 640, 0, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeekArithmetic, ::testing::ValuesIn(kSeekCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlFixture, SeekRunsItsStepsInOrder) {
    Sequencer.LengthOnOpen = 200000;
    Open(Files().Good);
    Song.VisualMode = 2;
    Log.clear();
    ClickBar(7);
    // The timer goes off first and on again last, so no tick can run between the reset and the new
    // position. The view handler comes after the position is set, so the scene is rebuilt for the
    // target, and before the sound starts.
    const TCallLog Expected = {"view.Timer=0",
                               "stage.ResetTimeline",
                               "seq.Stop",
                               "seq.Length",
                               "seq.SetPosition(2000)",
                               "view.RunViewHandler(2)",
                               "seq.Play",
                               "view.Timer=1",
                               "seq.Length",
                               "view.SeekBarPosition(1)"};
    EXPECT_EQ(Log, Expected);
}

TEST_F(ControlFixture, SeekPutsTheCursorOnTheFirstNoteAtTheTarget) {
    Sequencer.LengthOnOpen = 200000;
    Open(Files().Good);
    // Two notes share the start 2000, so the cursor must land on the first of them; landing on the
    // second would lose a picture.
    Song.NoteTable = {{60, 1, 0, 1}, {61, 1, 2000, 1}, {62, 1, 2000, 2}, {63, 1, 2100, 1}};
    Song.LastNote = 3;

    ClickBar(7);  // 2000 ms
    EXPECT_EQ(Song.NoteCursor, 1);
    // Moves the cursor past the target, so that the next seek shows the search does not start from
    // where the cursor stands.
    Song.NoteCursor = 3;
    ClickBar(9);  // still 1 per cent: 2000 ms
    EXPECT_EQ(Song.NoteCursor, 1);
    // The target lies beyond the last note at 2100 ms, so the search finds nothing and the cursor
    // falls back to 0.
    ClickBar(321);  // 100000 ms: no note there
    EXPECT_EQ(Song.NoteCursor, 0);

    // The next tick at the target dispatches both notes at 2000 in table order.
    ClickBar(7);
    Sequencer.Pos = 2000;
    Stage.Played.clear();
    Clock.Ontimer();
    ASSERT_EQ(Stage.Played.size(), 2u);
    EXPECT_EQ(Stage.Played[0].Pitch, 61);
    EXPECT_EQ(Stage.Played[1].Pitch, 62);
}

struct TPressCase {
    const char* Name;
    TMouseButton Button;
    TShiftState Shift;
    // Both false means that the press is ignored.
    bool Seeks, Hides;
};

class SeekBarPress : public ControlFixture, public ::testing::WithParamInterface<TPressCase> {};

TEST_P(SeekBarPress, OnlyExactlyOneButtonWithoutKeysActs) {
    const TPressCase& C = GetParam();
    Sequencer.LengthOnOpen = 200000;
    Open(Files().Good);
    Control.Rewind1Click();
    EXPECT_TRUE(View.SeekBarShown);

    Control.ProgressBar1MouseDown(C.Button, C.Shift, 321, 640);

    // 321 of 640 is 50 per cent of 200000 ms, so a position of 100000 means that the press did
    // seek.
    EXPECT_EQ(Sequencer.Pos == 100000, C.Seeks);
    EXPECT_EQ(Sequencer.Playing, C.Seeks);
    EXPECT_EQ(!View.SeekBarShown, C.Hides);
}

// The shift state has to equal the pressed button's own flag and nothing more: a second button, a
// key or the double-click flag makes the press count for nothing.
const TPressCase kPresses[] = {
    {"Left", TMouseButton::mbLeft, ssLeft, true, false},
    {"Right", TMouseButton::mbRight, ssRight, false, true},
    {"LeftDoubleClick", TMouseButton::mbLeft, ssLeft | ssDouble, false, false},
    {"RightWithShift", TMouseButton::mbRight, ssRight | ssShift, false, false},
    {"LeftWithCtrl", TMouseButton::mbLeft, ssLeft | ssCtrl, false, false},
    {"LeftWithAlt", TMouseButton::mbLeft, ssLeft | ssAlt, false, false},
    {"LeftWhileRightHeld", TMouseButton::mbLeft, ssLeft | ssRight, false, false},
    {"Middle", TMouseButton::mbMiddle, ssMiddle, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SeekBarPress, ::testing::ValuesIn(kPresses),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlFixture, PlayAfterStopResumesSongAndPictures) {
    Open(Files().Good);
    Control.PlayClick();
    // The ticks run at 0 to 500 and leave the sequencer at 600.
    Advance(600);  // the notes at 0 and 500 are shown
    Control.StopClick();
    const int32_t Time = Song.SongTime, Cursor = Song.NoteCursor, Where = Sequencer.Pos;
    Control.PlayClick();
    EXPECT_EQ(Sequencer.Pos, Where);
    EXPECT_EQ(Song.SongTime, Time);
    EXPECT_EQ(Song.NoteCursor, Cursor);
    Stage.Played.clear();
    // These ticks run at 600 to 1000, and the last one reaches the third note. A cursor reset by
    // Play would put other notes in the list, and a lost position would miss this one.
    Advance(500);
    ASSERT_EQ(Stage.Played.size(), 1u);
    EXPECT_EQ(Stage.Played[0].StartTime, 1000);
}

// --- the skip keys -------------------------------------------------------------------------

struct TSkipRunCase {
    const char* Name;
    bool Playing;
    // The steps that depend on the playing flag: a stopped song gets neither seq.Play nor the
    // timer, but its bar is refreshed all the same.
    TCallLog Expected;  // after the seek's common steps
};

class SkipRun : public ControlFixture, public ::testing::WithParamInterface<TSkipRunCase> {};

// A skip seeks as the seek bar does (the sound's state at the target, the scene rebuilt) and
// leaves the song playing or stopped as it was.
TEST_P(SkipRun, SeeksAsTheBarDoesAndKeepsPlayingOrStopped) {
    Sequencer.LengthOnOpen = 60000;
    Open(Files().Good);
    Song.VisualMode = 3;
    Sequencer.Pos = 12345;
    Log.clear();
    Control.SkipBy(5000, GetParam().Playing);
    // 12345 plus 5000 is 17345, cut to whole 100 ms: 17300. Of 60000 ms that is 28 per cent, the
    // bar position expected in both cases.
    TCallLog Expected = {"seq.Position", "view.Timer=0",          "stage.ResetTimeline",
                         "seq.Stop",     "seq.Length",            "seq.SetPosition(17300)",
                         "view.RunViewHandler(3)"};
    Expected.insert(Expected.end(), GetParam().Expected.begin(), GetParam().Expected.end());
    EXPECT_EQ(Log, Expected);
    EXPECT_EQ(Song.SongTime, 17300);
    EXPECT_EQ(View.TimerEnabled, GetParam().Playing);
}

INSTANTIATE_TEST_SUITE_P(
    States, SkipRun,
    ::testing::Values(
        TSkipRunCase{"Playing",
                     true,
                     {"seq.Play", "view.Timer=1", "seq.Length", "view.SeekBarPosition(28)"}},
        TSkipRunCase{"Stopped", false, {"seq.Length", "view.SeekBarPosition(28)"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ControlFixture, SkipWithNoSongDoesNothingAndBackFromTheStartStaysAtZero) {
    Control.SkipBy(5000, false);
    Control.SkipTo(0, true);
    // With no song loaded a skip does not even ask for the position, unlike a click on the bar,
    // which lets the sequencer's error through.
    EXPECT_TRUE(Log.empty());

    Open(Files().Good);
    // 0 less 5000 would be negative; the target is held at 0.
    Control.SkipBy(-5000, false);
    EXPECT_EQ(Sequencer.Pos, 0);
    // The notes at the target are the next to show.
    EXPECT_EQ(Song.NoteCursor, 0);
}

}  // namespace
