// The switch between the built-in sequencer and another carries the song as it was loaded,
// whatever has happened to its file since: playback control with the real reader and note
// table, fakes for both sequencers.

#include "control/SequencerSwitch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "PlaybackFakes.h"
#include "control/PlaybackControl.h"
#include "timeline/SongState.h"
#include "tests/support/SmfBuilder.h"

namespace {

namespace fs = std::filesystem;

// A three-track song is opened through the playback control, its file or the next open is then
// disturbed, and the switch is sent to the external sequencer and back. The fakes record the track
// count, name and position they were given, which shows whether the song came from memory or was
// read again. Each case runs the same round trip and differs only in the disturbance.
smf::Track Melody() {
    smf::Track T;
    T.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).NoteOn(0, 0, 64, 100).NoteOff(96, 0, 64);
    return T.EndOfTrack(0);
}

// What happens to the song's file, or to the next open, after the song has opened.
enum class TAfter { Removed, Replaced, GarbageOpened, NoDivisionOpened };

struct TSwitchCase {
    const char* Name;
    TAfter After;
};

// Members are built in the order declared, and later ones hold references to earlier ones: the log
// comes before the fakes, and the control comes last. The process id in the directory name keeps
// test processes running side by side out of each other's files.
class SongCarried : public ::testing::TestWithParam<TSwitchCase> {
protected:
    void SetUp() override {
        fs::create_directories(Dir);
        smf::Track Conductor;
        Conductor.Tempo(0, 500000).EndOfTrack(0);
        smf::Write(Song, smf::File(1, 96, {Conductor, Melody(), Melody()}));
    }
    void TearDown() override { fs::remove_all(Dir); }
    // The fake dialog returns NextPath, so the path must be set before the click.
    void Open(const std::string& Path) {
        View.NextPath = Path;
        Control.OpenClick();
    }

    const fs::path Dir =
        fs::temp_directory_path() / ("ruvo-sequencer-switch-" + std::to_string(getpid()));
    const std::string Song = (Dir / "song.mid").string();
    TCallLog Log;
    TFakeSequencer BuiltIn{Log};
    TFakeSequencer External{Log};
    TSequencerSwitch Switch{BuiltIn};
    TFakeView View{Log};
    TFakeStage Stage{Log};
    TSongState State;
    TMidiFile MidiFile1;
    TPlaybackControl Control{State, MidiFile1, Switch, Stage, View};
};

TEST_P(SongCarried, BothWaysAsLoadedAndStoppedWhereItStood) {
    Open(Song);
    // The conductor and two melodies; -1 would mean the file was opened by name only.
    ASSERT_EQ(BuiltIn.LoadedTracks, 3);
    BuiltIn.Playing = true;
    BuiltIn.Pos = 700;

    const std::string Bad = (Dir / "bad.mid").string();
    switch (GetParam().After) {
        case TAfter::Removed:
            fs::remove(Song);
            break;
        case TAfter::Replaced:
            // One track instead of three, so reading the file again at the switch would show up as
            // a count of 1.
            smf::Write(Song, smf::File(0, 96, {Melody()}));
            break;
        case TAfter::GarbageOpened:
            smf::Write(Bad, smf::Bytes{'n', 'o', 't', ' '});
            EXPECT_ANY_THROW(Open(Bad));
            break;
        case TAfter::NoDivisionOpened:
            // Read whole, then refused by the note table.
            smf::Write(Bad, smf::File(1, 0, {Melody()}));
            EXPECT_ANY_THROW(Open(Bad));
            break;
    }
    // A failed open must leave the earlier song open, or there would be nothing to carry over.
    ASSERT_TRUE(Switch.IsOpen());

    Switch.Use(&External);
    EXPECT_FALSE(BuiltIn.Playing);
    EXPECT_EQ(External.LoadedTracks, 3);
    EXPECT_EQ(External.FileName, Song);
    // Opening puts the fake at 0, so 700 can only come from a seek made after the song was handed
    // over.
    EXPECT_EQ(External.Pos, 700);
    EXPECT_FALSE(External.Playing);

    // Moved on from 700, so that the way back must take its position from the external sequencer
    // and not from where the built-in one was left.
    External.Pos = 900;
    Switch.Use(nullptr);
    EXPECT_EQ(&Switch.Active(), &BuiltIn);
    EXPECT_EQ(BuiltIn.LoadedTracks, 3);
    EXPECT_EQ(BuiltIn.Pos, 900);
}

const TSwitchCase kSwitchCases[] = {
    {"FileRemoved", TAfter::Removed},
    {"FileReplaced", TAfter::Replaced},
    {"UnreadableFileOpenedSince", TAfter::GarbageOpened},
    {"FileWithoutTimeOpenedSince", TAfter::NoDivisionOpened},
};

INSTANTIATE_TEST_SUITE_P(Cases, SongCarried, ::testing::ValuesIn(kSwitchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
