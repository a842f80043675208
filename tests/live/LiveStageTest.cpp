#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/LiveNoteQueue.h"
#include "live/LiveStage.h"
#include "timeline/SongState.h"
#include "control/VisualStage.h"

namespace {

// Records what reaches the visualisations, with the lane count each call saw.
class TRecordingStage : public TVisualStage {
public:
    explicit TRecordingStage(const TSongState& Song) : Song(Song) {}
    void PlayNote(int32_t Mode, const TNoteEntry& Entry) override {
        Notes.push_back(Entry);
        Log.push_back("note" + std::to_string(Mode));
    }
    void AnimateFrame(int32_t Mode) override { Log.push_back("frame" + std::to_string(Mode)); }
    void ResetTimeline() override { Log.push_back("reset"); }
    void ClearScene() override { Log.push_back("clear"); }
    void EnterMode(int32_t Mode) override {
        Log.push_back("enter" + std::to_string(Mode) + "/" + std::to_string(Song.LaneCount));
    }

    const TSongState& Song;
    std::vector<TNoteEntry> Notes;
    std::vector<std::string> Log;
};

class LiveStage : public ::testing::Test {
protected:
    void SetUp() override {
        Song.VisualMode = 2;
        Song.SongTime = 4300;
        Live.SetSources({&Keyboard, &OwnPort});
    }
    TSongState Song;
    TRecordingStage Inner{Song};
    TLiveStage Live{Inner, Song};
    TLiveNoteQueue Keyboard{8};
    TLiveNoteQueue OwnPort{8};
};

TEST_F(LiveStage, NotesBecomeEntriesOfTheTickBeforeTheFrame) {
    Song.LaneCount = TLiveStage::kLiveLaneCount;
    Keyboard.Push({0, 60, 100});
    OwnPort.Push({15, 127, 1});
    Keyboard.Push({9, 36, 64});
    Live.LiveTick();
    ASSERT_EQ(Inner.Notes.size(), 3u);
    // Queue by queue; channel 1 is lane 2... channel 16 lane 17; StartTime is SongTime.
    const int32_t Want[3][3] = {{60, 100, 1}, {36, 64, 10}, {127, 1, 16}};
    for (size_t I = 0; I < 3; ++I) {
        EXPECT_EQ(Inner.Notes[I].Pitch, Want[I][0]);
        EXPECT_EQ(Inner.Notes[I].Velocity, Want[I][1]);
        EXPECT_EQ(Inner.Notes[I].Lane, Want[I][2]);
        EXPECT_EQ(Inner.Notes[I].StartTime, 4300);
    }
    EXPECT_EQ(Inner.Log, (std::vector<std::string>{"note2", "note2", "note2", "frame2"}));
    EXPECT_EQ(Live.NotesShown(), 3u);
}

TEST_F(LiveStage, FrameClockFramesCarryLiveNotesOnTopOfTheSong) {
    Song.LaneCount = 5;  // a song's own lanes stay while it plays
    Live.PlayNote(2, TNoteEntry{50, 90, 4300, 3});
    OwnPort.Push({1, 61, 70});
    Live.AnimateFrame(2);
    EXPECT_EQ(Inner.Log, (std::vector<std::string>{"note2", "note2", "frame2"}));
    EXPECT_EQ(Song.LaneCount, 5);
}

// A flood shows the newest notes of each input and drops the older ones, counted; a queue
// that refills as fast as it is read does not hold the tick either.
TEST_F(LiveStage, AFloodShowsTheNewestNotesOfEachInputAndCountsTheRest) {
    Song.LaneCount = TLiveStage::kLiveLaneCount;
    constexpr size_t kMax = TLiveStage::kMaxNotesPerTick;
    TLiveNoteQueue Flood(4 * kMax), Keys(8);
    class TRefilling : public TRecordingStage {
    public:
        using TRecordingStage::TRecordingStage;
        void PlayNote(int32_t Mode, const TNoteEntry& Entry) override {
            TRecordingStage::PlayNote(Mode, Entry);
            if (Queue && Entry.Lane == 1) Queue->Push({0, 1, 1});
        }
        TLiveNoteQueue* Queue = nullptr;
    } Refilling(Song);
    Refilling.Queue = &Flood;
    TLiveStage Stage(Refilling, Song);
    Stage.SetSources({&Flood, &Keys});
    for (size_t N = 0; N < 3 * kMax; ++N) Flood.Push({0, uint8_t(N % 128), 1});
    Keys.Push({4, 60, 90});
    Stage.LiveTick();

    ASSERT_EQ(Refilling.Notes.size(), kMax + 1);
    for (size_t I = 0; I < kMax; ++I)
        EXPECT_EQ(Refilling.Notes[I].Pitch, (2 * kMax + I) % 128) << I;
    EXPECT_EQ(Refilling.Notes[kMax].Lane, 5);  // the other input's note is shown all the same
    EXPECT_EQ(Flood.Dropped(), 2 * kMax);
    EXPECT_EQ(Stage.NotesShown(), kMax + 1);
    // What came during the tick waits for the next one.
    Refilling.Queue = nullptr;
    Stage.LiveTick();
    EXPECT_EQ(Refilling.Notes.size(), 2 * kMax + 1);
    EXPECT_EQ(Flood.Dropped(), 2 * kMax);
}

TEST_F(LiveStage, LiveTicksBuildTheSceneForSeventeenLanesAndGiveTheSongItsOwnBack) {
    Song.LaneCount = 5;
    Song.LastNote = 0;
    Song.NoteTable.resize(1);
    Keyboard.Push({0, 60, 100});
    Live.LiveTick();
    Live.LiveTick();  // built once
    EXPECT_EQ(Song.LaneCount, 17);
    Live.BeforeSongTick();
    Live.BeforeSongTick();
    EXPECT_EQ(Song.LaneCount, 5);
    EXPECT_EQ(Inner.Log,
              (std::vector<std::string>{"enter2/17", "note2", "frame2", "frame2", "enter2/5"}));
}

// A stopped song keeps its last picture through live ticks until a live note comes; then the
// live scene replaces it.
TEST_F(LiveStage, LiveTicksLeaveAStoppedSongsPictureUntilALiveNoteComes) {
    Song.LaneCount = 5;
    Live.LiveTick();
    Live.LiveTick();
    EXPECT_EQ(Song.LaneCount, 5);
    EXPECT_EQ(Inner.Log, std::vector<std::string>{});
    OwnPort.Push({0, 60, 100});
    Live.LiveTick();
    Live.LiveTick();
    EXPECT_EQ(Inner.Log, (std::vector<std::string>{"enter2/17", "note2", "frame2", "frame2"}));
    // Played again and stopped again: the same once more.
    Live.BeforeSongTick();
    Live.LiveTick();
    EXPECT_EQ(Song.LaneCount, 5);
    EXPECT_EQ(Inner.Log.size(), 5u);
}

TEST_F(LiveStage, ASongOpenedDuringLiveTicksKeepsItsOwnLaneCount) {
    Song.LaneCount = 5;
    Song.LastNote = 0;
    Song.NoteTable.resize(1);
    Keyboard.Push({0, 60, 100});
    Live.LiveTick();
    // File/Open builds another table whose lane count happens to be the live one.
    Song.LastNote = 41;
    Song.LaneCount = 17;
    Live.BeforeSongTick();
    EXPECT_EQ(Song.LaneCount, 17);
    EXPECT_EQ(Inner.Log, (std::vector<std::string>{"enter2/17", "note2", "frame2"}));
}

TEST_F(LiveStage, SongTicksWithoutLiveTicksChangeNothing) {
    Song.LaneCount = 5;
    Live.BeforeSongTick();
    Live.AnimateFrame(2);
    EXPECT_EQ(Song.LaneCount, 5);
    EXPECT_EQ(Inner.Log, (std::vector<std::string>{"frame2"}));
}

}  // namespace
