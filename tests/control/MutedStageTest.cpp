// Muted and soloed lanes: which lanes sound, and the frame clock handing on only their notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/FrameClock.h"
#include "control/MutedStage.h"
#include "tests/control/PlaybackFakes.h"
#include "timeline/LaneSwitches.h"
#include "timeline/SongState.h"

namespace {

struct TSwitchCase {
    const char* Name;
    std::vector<int> Muted, Soloed;
    std::vector<bool> Audible;  // lanes 0..4
};

const TSwitchCase kSwitchCases[] = {
    {"AllOnAtFirst", {}, {}, {true, true, true, true, true}},
    {"MutedLanesAreSilent", {1, 3}, {}, {true, false, true, false, true}},
    {"SoloPlaysOnlySoloedLanes", {}, {2}, {false, false, true, false, false}},
    {"SoloWinsOverItsOwnMute", {2}, {2, 4}, {false, false, true, false, true}},
    {"MutesComeBackWhenSoloEnds", {1}, {}, {true, false, true, true, true}},
};

class LaneSwitchesAudible : public testing::TestWithParam<TSwitchCase> {};

TEST_P(LaneSwitchesAudible, FollowMuteAndSolo) {
    const TSwitchCase& C = GetParam();
    TLaneSwitches S;
    S.SetSolo(3, true);  // set and taken back: leaves no solo behind
    S.SetSolo(3, false);
    for (int L : C.Muted) S.SetMute(L, true);
    for (int L : C.Soloed) S.SetSolo(L, true);
    for (int L = 0; L < int(C.Audible.size()); ++L)
        EXPECT_EQ(S.Audible(L), C.Audible[size_t(L)]) << L;
    EXPECT_EQ(S.Audible(200), C.Soloed.empty());  // a lane beyond any box
    EXPECT_EQ(S.AllOn(), C.Muted.empty() && C.Soloed.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LaneSwitchesAudible, testing::ValuesIn(kSwitchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(LaneFilter, HoldsBackOnlyNoteOnsOfSilentLanes) {
    TLaneFilter F;
    F.EventLanes = std::make_shared<const std::vector<uint16_t>>(std::vector<uint16_t>{1, 2, 2, 2});
    F.Switches.SetMute(2, true);
    EXPECT_TRUE(F.Passes(0, 0x90, 100));   // lane 1 sounds
    EXPECT_FALSE(F.Passes(1, 0x91, 100));  // lane 2's note-on
    EXPECT_TRUE(F.Passes(2, 0x91, 0));     // a note-on of velocity 0 ends a note
    EXPECT_TRUE(F.Passes(2, 0x81, 64));    // note-offs and
    EXPECT_TRUE(F.Passes(3, 0xC1, 5));     // programs keep the lane ready to sound again
    EXPECT_TRUE(F.Passes(9, 0x91, 100));   // past the lanes known: through
}

// The frame clock through the muted stage: a muted lane's notes make no pictures, the
// others come at their ticks as before.
TEST(MutedStage, TheFrameClockShowsOnlyAudibleLanes) {
    TCallLog Log;
    TFakeSequencer Sequencer{Log};
    TFakeView View{Log};
    TFakeStage Stage{Log};
    TSongState Song;
    TLaneSwitches Switches;
    TMutedStage Muted{Stage, Switches};
    TFrameClock Clock{Song, Sequencer, Muted, View};
    Sequencer.Opened = Sequencer.Playing = true;
    Sequencer.Len = 10000;
    View.TimerEnabled = true;
    // Pitch, velocity, start, lane.
    for (const TNoteEntry& N : std::vector<TNoteEntry>{{60, 100, 0, 1},
                                                       {61, 100, 0, 2},
                                                       {62, 100, 100, 2},
                                                       {63, 100, 100, 3},
                                                       {64, 100, 200, 1},
                                                       {65, 100, 200, 2},
                                                       {66, 100, 300, 9}})
        Song.NoteTable.push_back(N);
    Song.LastNote = int32_t(Song.NoteTable.size()) - 1;

    Switches.SetMute(2, true);
    Clock.Ontimer();  // 0
    Sequencer.Pos = 100;
    Clock.Ontimer();
    Switches.SetSolo(1, true);  // during play: at once
    Sequencer.Pos = 200;
    Clock.Ontimer();
    Sequencer.Pos = 300;
    Clock.Ontimer();
    std::vector<int32_t> Pitches;
    for (const TNoteEntry& N : Stage.Played) Pitches.push_back(N.Pitch);
    EXPECT_EQ(Pitches, (std::vector<int32_t>{60, 63, 64}));
    EXPECT_EQ(Song.NoteCursor, 7);  // held-back notes are passed, never shown late
    EXPECT_EQ(Stage.Frames, 4);
}

}  // namespace
