// The lanes the tracks panel lists: name, instrument, channels and notes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"
#include "timeline/GeneralMidi.h"
#include "timeline/LaneSwitches.h"
#include "timeline/NoteTable.h"
#include "timeline/SongLanes.h"

namespace {

using smf::Track;

struct TLanesCase {
    const char* Name;
    std::function<smf::Bytes()> Make;
    std::vector<TLaneInfo> Want;
};

const TLanesCase kLanesCases[] = {
    {"TracksWithNamesProgramsAndDrums",
     [] {
         Track Tempo, Piano, Drums, Strings;
         Tempo.Meta(0, 3, "Tempo").Tempo(0, 500000).EndOfTrack();
         Piano.Meta(0, 3, "Right hand").NoteOn(0, 0, 60, 90).NoteOff(10, 0, 60);
         Piano.NoteOn(0, 0, 62, 90).NoteOff(10, 0, 62);
         Drums.NoteOn(0, 9, 36, 90).NoteOff(10, 9, 36);
         // The program before the first note names the lane, the later one does not.
         Strings.Meta(0, 3, "Cordes \xE0 vide").Program(0, 2, 48).NoteOn(0, 2, 50, 90);
         Strings.NoteOff(10, 2, 50).Program(0, 2, 0).NoteOn(0, 3, 52, 90).NoteOff(10, 3, 52);
         return smf::File(1, 96,
                          {Tempo, Piano.EndOfTrack(), Drums.EndOfTrack(), Strings.EndOfTrack()});
     },
     {{1, "Right hand", "Acoustic Grand Piano", {1}, 2},
      {2, "", "Drums", {10}, 1},
      {3, "Cordes \xC3\xA0 vide", "String Ensemble 1", {3, 4}, 2}}},
    {"OneTrackFileListsChannels",
     [] {
         Track T;
         T.Meta(0, 3, "Everything").Program(0, 1, 73).NoteOn(0, 1, 60, 90).NoteOn(0, 0, 48, 90);
         T.NoteOff(10, 1, 60).NoteOff(0, 0, 48).NoteOn(0, 1, 61, 90).NoteOff(10, 1, 61);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{1, "Channel 1", "Acoustic Grand Piano", {1}, 1}, {2, "Channel 2", "Flute", {2}, 2}}},
};

class SongLanesOf : public testing::TestWithParam<TLanesCase> {};

TEST_P(SongLanesOf, ListsTheLanesWithNotes) {
    const smf::Bytes Bytes = GetParam().Make();
    TMidiFile File;
    File.LoadFromMemory(Bytes.data(), Bytes.size());
    TSongState Song;
    BuildNoteTable(File, SongEndTick(File), Song);
    EXPECT_EQ(SongLanes(File, Song.NoteTable, Song.LastNote), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, SongLanesOf, testing::ValuesIn(kLanesCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ChannelsToRelease, AreTheSilencedLanesChannelsThatNoSoundingLanePlays) {
    // Lane 1 on channel 1, lanes 2 and 3 share channel 2, lane 4 plays channels 3 and 4.
    const std::vector<TLaneInfo> Lanes = {
        {1, "", "", {1}, 1}, {2, "", "", {2}, 1}, {3, "", "", {2}, 1}, {4, "", "", {3, 4}, 1}};
    struct TRow {
        const char* Name;
        std::vector<int> MutedBefore, Muted, Soloed;
        std::vector<int> Released;  // channels 1-16
    };
    const TRow Rows[] = {
        {"MutingALaneReleasesItsChannel", {}, {1}, {}, {1}},
        {"AChannelAnotherLaneStillPlaysStays", {}, {2}, {}, {}},
        {"TheLastLaneOfAChannelReleasesIt", {2}, {2, 3}, {}, {2}},
        {"SoloReleasesEveryOtherChannel", {}, {}, {4}, {1, 2}},
        {"UnmutingReleasesNothing", {1}, {}, {}, {}},
    };
    for (const TRow& R : Rows) {
        TLaneSwitches Before, After;
        for (int L : R.MutedBefore) Before.SetMute(L, true);
        for (int L : R.Muted) After.SetMute(L, true);
        for (int L : R.Soloed) After.SetSolo(L, true);
        std::array<bool, 16> Want{};
        for (int C : R.Released) Want[size_t(C - 1)] = true;
        EXPECT_EQ(ChannelsToRelease(Lanes, Before, After), Want) << R.Name;
    }
}

TEST(GeneralMidi, NamesEveryProgramAndNothingElse) {
    EXPECT_EQ(GeneralMidiProgramName(0), "Acoustic Grand Piano");
    EXPECT_EQ(GeneralMidiProgramName(40), "Violin");
    EXPECT_EQ(GeneralMidiProgramName(127), "Gunshot");
    EXPECT_EQ(GeneralMidiProgramName(128), "");
    EXPECT_EQ(GeneralMidiProgramName(-1), "");
}

}  // namespace
