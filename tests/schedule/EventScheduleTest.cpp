#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/SequencerTestSupport.h"
#include "midi/Tempo.h"
#include "midi/TempoMap.h"
#include "schedule/EventSchedule.h"
#include "timeline/NoteTable.h"

using seqtest::LoadSong;
using seqtest::WriteSong;
using smf::Track;

namespace {

// --- The song's end: the time of its last tick, with the exact tempo ---------------------------

struct TTempoCase {
    const char* Name;
    int Division;
    std::vector<Track> Tracks;
    int32_t Tick;  // the song's last tick
    long double ExpectedMs;
};

std::vector<TTempoCase> TempoCases() {
    return {
        {"NoTempoEventIs120Bpm", 480, {Track().EndOfTrack(960)}, 960, 1000},
        {"TempoChangeMidSong",
         96,
         {Track().Tempo(0, 500000).Tempo(960, 1000000).EndOfTrack(96)},
         1056,
         6000},
        {"120BpmUntilFirstTempo", 480, {Track().Tempo(480, 250000).EndOfTrack(480)}, 960, 750},
        // 700000 us is 85.714... bpm: the whole-number 85 would give 7058.8 ms.
        {"ExactTempoNotWholeBpm", 480, {Track().Tempo(0, 700000).EndOfTrack(4800)}, 4800, 7000},
        {"ShortTempoEventIgnored",
         480,
         {Track().Meta(0, 0x51, std::string("\x07\xA1", 2)).EndOfTrack(480)},
         480,
         500},
        {"ZeroTempoIgnored", 480, {Track().Tempo(0, 0).EndOfTrack(480)}, 480, 500},
        {"TempoInLaterTrackAppliesToAll",
         480,
         {Track().EndOfTrack(960), Track().Tempo(480, 1000000).EndOfTrack(480)},
         960,
         1500},
        {"LastTempoOnOneTickHolds",
         480,
         {Track().Tempo(0, 250000).Tempo(0, 1000000).EndOfTrack(480)},
         480,
         1000},
        {"SameTickTempoInLaterTrackHolds",
         480,
         {Track().Tempo(0, 250000).EndOfTrack(480), Track().Tempo(0, 1000000).EndOfTrack(0)},
         480,
         1000},
    };
}

// The sample of a time, to the nearest.
int64_t SampleOfMs(long double Ms) {
    return std::llrint(Ms * 44100 / 1000);
}

class SongEndTest : public testing::TestWithParam<TTempoCase> {};

TEST_P(SongEndTest, TimeOfTheLastTick) {
    const TTempoCase& C = GetParam();
    auto File =
        LoadSong(WriteSong(std::string(C.Name) + ".mid", smf::File(1, C.Division, C.Tracks)));
    const TEventSchedule S = BuildEventSchedule(*File, 44100);
    EXPECT_NEAR(double(S.EndMs), double(C.ExpectedMs), 1e-9);
    EXPECT_EQ(S.EndSample, SampleOfMs(C.ExpectedMs));
}

INSTANTIATE_TEST_SUITE_P(Cases, SongEndTest, testing::ValuesIn(TempoCases()),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- The merged schedule ----------------------------------------------------------------------

TEST(EventScheduleTest, MergesTracksByTickThenTrackThenFileOrderAndKeepsOnlyChannelMessages) {
    // Track 0: a tempo change at tick 480 (to 60 bpm) and a note; track 1: two events on the
    // ticks of track 0's events; the ending meta event of track 1 comes last of all.
    const auto Bytes = smf::File(1, 480,
                                 {Track()
                                      .Program(0, 0, 5)
                                      .Tempo(0, 500000)
                                      .Tempo(480, 1000000)
                                      .NoteOn(0, 0, 60, 100)
                                      .NoteOff(480, 0, 60)
                                      .EndOfTrack(),
                                  Track()
                                      .Control(0, 1, 7, 90)
                                      .Program(0, 1, 9)
                                      .NoteOn(480, 1, 64, 80)
                                      .NoteOff(960, 1, 64)
                                      .EndOfTrack(480)});
    auto File = LoadSong(WriteSong("merge.mid", Bytes));
    const TEventSchedule S = BuildEventSchedule(*File, 44100);

    // Each track plays on its own channel, so the status tells the track.
    struct TExpected {
        int32_t Tick, Track;
        uint8_t Status, Data1;
        long double Ms;
    };
    const std::vector<TExpected> Expected = {
        {0, 0, 0xC0, 5, 0},        {0, 1, 0xB1, 7, 0},      {0, 1, 0xC1, 9, 0},
        {480, 0, 0x90, 60, 500},   {480, 1, 0x91, 64, 500}, {960, 0, 0x80, 60, 1500},
        {1440, 1, 0x81, 64, 2500},
    };
    ASSERT_EQ(S.Events.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(S.Events[I].Status, Expected[I].Status);
        EXPECT_EQ(S.Events[I].Data1, Expected[I].Data1);
        EXPECT_EQ(S.Events[I].Sample, SampleOfMs(Expected[I].Ms));
    }
    // The end is the last event of any kind: track 1's end of track at tick 1920.
    EXPECT_NEAR(double(S.EndMs), 3500.0, 1e-9);
}

TEST(EventScheduleTest, ManyTracksWithTiesMergeLikeAStableSort) {
    // Tracks of different density sharing ticks: the order must be tick, track, file order.
    std::vector<Track> Tracks;
    for (int R = 0; R < 7; ++R) {
        Track T;
        uint32_t Previous = 0;
        for (int I = 0; I < 40; ++I) {
            const uint32_t Tick = uint32_t(I * (R + 2) / 5) * 10;  // runs of equal ticks
            T.Control(Tick - Previous, R, 20 + R, I);
            Previous = Tick;
        }
        Tracks.push_back(T.EndOfTrack());
    }
    auto File = LoadSong(WriteSong("ties.mid", smf::File(1, 96, Tracks)));
    const TEventSchedule S = BuildEventSchedule(*File, 44100);

    struct TKey {
        int32_t Tick, Track;
        uint8_t Value;
    };
    std::vector<TKey> Expected;
    for (int32_t R = 0; R < File->NumberOfTracks(); ++R)
        for (int32_t I = 0; I < File->TrackAt(R)->EventCount(); ++I) {
            const TMidiEvent& E = *File->TrackAt(R)->EventAt(I);
            if (E.Status >= 0x80 && E.Status <= 0xEF)
                Expected.push_back({E.AbsoluteTicks, R, E.Data2});
        }
    std::stable_sort(Expected.begin(), Expected.end(), [](const TKey& A, const TKey& B) {
        return std::tie(A.Tick, A.Track) < std::tie(B.Tick, B.Track);
    });
    ASSERT_EQ(S.Events.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(S.Events[I].Data1, 20 + Expected[I].Track);
        EXPECT_EQ(S.Events[I].Data2, Expected[I].Value);
        EXPECT_EQ(S.Events[I].Sample, SampleOfMs(Expected[I].Tick * 500.0L / 96));
    }
}

TEST(EventScheduleTest, ATrackGoingBackStopsThereAndEndsTheNotesItLeftSounding) {
    // Ticks: note-on at 100, a controller back at 50 (the cut), its note-off at 60, a note at
    // 160 and its note-off at 170.
    Track Back;
    Back.NoteOn(100, 0, 60, 100)
        .Control(uint32_t(-50), 0, 7, 90)
        .NoteOff(10, 0, 60)
        .NoteOn(100, 0, 62, 100)
        .NoteOff(10, 0, 62);
    Track Conductor;
    Conductor.Tempo(0, 500000).EndOfTrack(400);
    auto File = LoadSong(WriteSong("back.mid", smf::File(1, 96, {Conductor, Back.EndOfTrack()})));
    const TEventSchedule S = BuildEventSchedule(*File, 44100);

    struct TExpected {
        uint8_t Status, Data1;
        int32_t Tick;
    };
    // The note-off no earlier than the tick the track had reached, the later note never.
    const std::vector<TExpected> Expected = {{0x90, 60, 100}, {0x80, 60, 100}, {0x80, 62, 170}};
    ASSERT_EQ(S.Events.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(S.Events[I].Status, Expected[I].Status);
        EXPECT_EQ(S.Events[I].Data1, Expected[I].Data1);
        EXPECT_EQ(S.Events[I].Sample, SampleOfMs(Expected[I].Tick * 500.0L / 96));
    }
}

TEST(EventScheduleTest, EmptySongEndsAtZero) {
    auto File = LoadSong(WriteSong("empty.mid", smf::File(1, 480, {Track().EndOfTrack()})));
    const TEventSchedule S = BuildEventSchedule(*File, 44100);
    EXPECT_TRUE(S.Events.empty());
    EXPECT_EQ(S.EndMs, 0);
    EXPECT_EQ(S.EndSample, 0);
}

// The schedule as a plain stable sort of every channel message, timed by applying every tempo
// of the song in the same order up to each message's tick. In a song of several tracks a track
// stops at its first event below 0, before its predecessor or past the song's end tick; of the
// rest only its note-offs play, none before the tick the track had come to.
struct TReferenceEvent {
    int64_t Sample;
    uint8_t Status, Data1, Data2;
    bool operator==(const TReferenceEvent&) const = default;
};

std::vector<TReferenceEvent> ReferenceSchedule(const TMidiFile& File, int32_t Rate) {
    struct TKey {
        int32_t Tick, Track, Index;
    };
    std::vector<TKey> Messages, Tempos;
    const bool Cuts = File.NumberOfTracks() > 1;
    const int32_t End = SongEndTick(File);
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        int32_t Reached = 0;
        bool Cut = false;
        for (int32_t I = 0; I < File.TrackAt(R)->EventCount(); ++I) {
            const TMidiEvent& E = *File.TrackAt(R)->EventAt(I);
            int32_t Tick = E.AbsoluteTicks;
            if (Cuts && !Cut && (Tick < Reached || Tick > End)) Cut = true;
            if (!Cut) {
                Reached = Tick;
            } else {
                const bool NoteOff =
                    (E.Status & 0xF0) == 0x80 || ((E.Status & 0xF0) == 0x90 && E.Data2 == 0);
                if (!NoteOff) continue;
                Tick = std::max(Tick, Reached);
            }
            if (E.Status >= 0x80 && E.Status <= 0xEF) Messages.push_back({Tick, R, I});
            if (TempoOf(E)) Tempos.push_back({Tick, R, I});
        }
    }
    auto ByTickThenTrack = [](const TKey& A, const TKey& B) {
        return std::tie(A.Tick, A.Track) < std::tie(B.Tick, B.Track);
    };
    std::stable_sort(Messages.begin(), Messages.end(), ByTickThenTrack);
    std::stable_sort(Tempos.begin(), Tempos.end(), ByTickThenTrack);
    auto EventOf = [&File](const TKey& K) { return *File.TrackAt(K.Track)->EventAt(K.Index); };
    TTempoMap Tempo(File.Division());
    TSampleClock Clock(Tempo, Rate);
    size_t Applied = 0;
    std::vector<TReferenceEvent> Out;
    for (const TKey& K : Messages) {
        for (; Applied < Tempos.size() && Tempos[Applied].Tick <= K.Tick; ++Applied) {
            Tempo.Apply(TempoOf(EventOf(Tempos[Applied])), Tempos[Applied].Tick);
            Clock.Follow(Tempo);
        }
        const TMidiEvent E = EventOf(K);
        Out.push_back({Clock.SampleAt(K.Tick), E.Status, E.Data1, E.Data2});
    }
    return Out;
}

TEST(EventScheduleTest, RandomSongsScheduleAsAStableSortOfEveryMessage) {
    // Tracks of any density, ties across and within tracks, tempos anywhere, and now and then
    // a negative delta that sends a track's ticks back.
    std::mt19937 Random(7);
    for (int Song = 0; Song < 60; ++Song) {
        SCOPED_TRACE(Song);
        std::vector<Track> Tracks(size_t(1 + Random() % 24));
        for (Track& T : Tracks) {
            const int Events = int(Random() % 300);
            for (int I = 0; I < Events; ++I) {
                uint32_t Delta = Random() % 4 == 0 ? 0 : Random() % 40;
                if (Random() % 97 == 0) Delta = uint32_t(-int32_t(Random() % 500));
                switch (Random() % 8) {
                    case 0:
                        T.Tempo(Delta, 100000 + Random() % 900000);
                        break;
                    case 1:
                        T.Program(Delta, int(Random() % 16), int(Random() % 128));
                        break;
                    case 2:
                        T.Meta(Delta, 0x01, "text");
                        break;
                    default:
                        T.Control(Delta, int(Random() % 16), int(Random() % 120), I % 128);
                }
            }
            T.EndOfTrack(Random() % 100);
        }
        const int Division = Song % 5 == 0 ? (-25 << 8 | 40) & 0xFFFF : 96 + int(Random() % 900);
        TMidiFile File;
        const smf::Bytes Bytes = smf::File(1, Division, Tracks);
        File.LoadFromMemory(Bytes.data(), Bytes.size());

        const TEventSchedule S = BuildEventSchedule(File, 44100);
        std::vector<TReferenceEvent> Got;
        for (const TScheduledEvent& E : S.Events)
            Got.push_back(
                {int64_t(E.Sample), uint8_t(E.Status), uint8_t(E.Data1), uint8_t(E.Data2)});
        EXPECT_EQ(Got, ReferenceSchedule(File, 44100));
    }
}

// --- Channel state at a seek target -----------------------------------------------------------

TScheduledEvent Msg(uint8_t Status, uint8_t D1, uint8_t D2 = 0) {
    return {0, Status, D1, D2};
}

TEST(ChannelStateTest, KeepsTheLatestProgramControllersAndBendBeforeTheTarget) {
    const std::vector<TScheduledEvent> Events = {
        Msg(0xC0, 10),         Msg(0xB0, 7, 100),  Msg(0xB0, 0, 1),
        Msg(0xE0, 0x00, 0x50), Msg(0x90, 60, 100), Msg(0xC0, 12),
        Msg(0xB0, 7, 64),      Msg(0xD0, 33),      Msg(0xC3, 40),          // channel 3
        Msg(0xC0, 99),         Msg(0xB0, 7, 1),    Msg(0xE0, 0x7F, 0x7F),  // after the target
    };
    const TChannelSnapshot S = ChannelStateBefore(Events, 9);

    TChannelState C0;
    C0.Program = 12;
    C0.Controller[7] = 64;
    C0.Controller[0] = 1;
    C0.PitchBend = 0x50 << 7;
    C0.Pressure = 33;
    EXPECT_EQ(S[0], C0);
    EXPECT_EQ(S[3].Program, 40);
    EXPECT_EQ(S[1], TChannelState());
    // A target past the end takes every event.
    EXPECT_EQ(ChannelStateBefore(Events, 1000)[0].Program, 99);
    EXPECT_EQ(ChannelStateBefore(Events, 0), TChannelSnapshot());
}

TEST(ChannelStateTest, ResetAllControllersKeepsVolumePanBankAndIgnoresModeMessages) {
    const std::vector<TScheduledEvent> Events = {
        Msg(0xB2, 7, 90),  Msg(0xB2, 10, 20), Msg(0xB2, 0, 2),   Msg(0xB2, 64, 127),
        Msg(0xB2, 1, 50),  Msg(0xE2, 0, 0),   Msg(0xD2, 9),      Msg(0xB2, 121, 0),
        Msg(0xB2, 123, 0), Msg(0xB2, 120, 0), Msg(0xB2, 127, 0),
    };
    const TChannelState C = ChannelStateBefore(Events, Events.size())[2];
    TChannelState Expected;
    Expected.Controller[7] = 90;
    Expected.Controller[10] = 20;
    Expected.Controller[0] = 2;
    EXPECT_EQ(C, Expected);
}

TEST(ChannelStateTest, RestoreMessagesReplayTheStateInAnOrderThatWorks) {
    // Data entry after the parameter numbers, the program after the bank select; increments
    // are not replayed; bend and pressure last. The messages rebuild the same state.
    TChannelSnapshot S;
    TChannelState& C = S[4];
    C.Controller[6] = 12;   // data entry
    C.Controller[101] = 0;  // parameter number
    C.Controller[0] = 1;    // bank select
    C.Controller[96] = 1;   // increment
    C.Program = 30;
    C.PitchBend = 0x2001;
    C.Pressure = 7;
    S[15].Controller[7] = 90;
    const std::vector<TScheduledEvent> M = RestoreMessages(S);
    std::vector<std::tuple<int, int, int>> Got;
    for (const TScheduledEvent& E : M) Got.push_back({E.Status, E.Data1, E.Data2});
    const std::vector<std::tuple<int, int, int>> Expected = {
        {0xB4, 0, 1},       {0xB4, 101, 0}, {0xB4, 6, 12}, {0xC4, 30, 0},
        {0xE4, 0x01, 0x40}, {0xD4, 7, 0},   {0xBF, 7, 90}};
    EXPECT_EQ(Got, Expected);
    TChannelSnapshot Back = ChannelStateBefore(M, M.size());
    EXPECT_EQ(Back[4].PitchBend, 0x2001);
    EXPECT_EQ(Back[15], S[15]);
    EXPECT_TRUE(RestoreMessages(TChannelSnapshot()).empty());
}

TEST(ChannelStateTest, LoopSeamEndsHeldNotesAndLeavesTheStateAtTheLoopsStart) {
    // At the loop's start channel 0 has program 3 and a bank, and channel 9 nothing; by its end
    // channel 0 has changed program, volume, pedal and bend, and channel 9 its pan.
    const std::vector<TScheduledEvent> Start = {Msg(0xB0, 0, 1), Msg(0xC0, 3)};
    std::vector<TScheduledEvent> End = Start;
    for (const TScheduledEvent& E : {Msg(0xC0, 5), Msg(0xB0, 7, 50), Msg(0xB0, 64, 127),
                                     Msg(0xE0, 0, 0), Msg(0xB9, 10, 0), Msg(0x90, 60, 100)})
        End.push_back(E);
    const std::vector<TScheduledEvent> Seam =
        LoopSeamMessages(ChannelStateBefore(End, End.size()), ChannelStateBefore(Start, Start.size()));

    // Pedal up, then all notes off, on every channel, before any state.
    for (int Channel = 0; Channel < 16; ++Channel) {
        EXPECT_EQ(Seam[size_t(2 * Channel)].Status, 0xB0 | Channel);
        EXPECT_EQ(Seam[size_t(2 * Channel)].Data1, 64);
        EXPECT_EQ(Seam[size_t(2 * Channel)].Data2, 0);
        EXPECT_EQ(Seam[size_t(2 * Channel + 1)].Data1, 123);
    }
    std::vector<TScheduledEvent> Played = End;
    Played.insert(Played.end(), Seam.begin(), Seam.end());
    const TChannelSnapshot After = ChannelStateBefore(Played, Played.size());
    TChannelState C0;
    C0.Program = 3;
    C0.Controller[0] = 1;
    C0.Controller[7] = 100;  // the General MIDI defaults where the start had set nothing
    C0.Controller[64] = 0;
    C0.PitchBend = 8192;
    EXPECT_EQ(After[0], C0);
    EXPECT_EQ(After[9].Controller[10], 64);
    // A channel the song leaves alone only has its pedal up, as it was.
    TChannelState Untouched;
    Untouched.Controller[64] = 0;
    EXPECT_EQ(After[1], Untouched);
}

}  // namespace
