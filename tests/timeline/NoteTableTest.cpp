/*
 * Checks how BuildNoteTable turns a loaded MIDI file into the song's note table, lane count, tempo
 * and progress positions, and how SongEndTick finds the end it is given. Files are built in memory
 * and loaded into a TMidiFile, and the results are read back from a TSongState. Expected tables
 * are worked out by hand for small songs; for awkward and random ones they come from TickByTick, a
 * slow walk that serves as the reference. Building also sets the reader's Bpm, so a comparison of
 * the two walks needs a freshly loaded reader for each.
 */
#include "timeline/NoteTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"

// Stands outside the unnamed namespace because the comparison of two vectors looks for it in the
// namespace of TNoteEntry itself. Times compare exactly, as they are already rounded to 100 ms.
static bool operator==(const TNoteEntry& A, const TNoteEntry& B) {
    return A.Pitch == B.Pitch && A.Velocity == B.Velocity && A.StartTime == B.StartTime &&
           A.Lane == B.Lane;
}

// googletest finds this by the argument's type, so it too must be in the namespace of TNoteEntry;
// without it a failed comparison would show raw bytes.
static void PrintTo(const TNoteEntry& E, std::ostream* Os) {
    *Os << "{pitch " << E.Pitch << ", vel " << E.Velocity << ", " << E.StartTime << " ms, lane "
        << E.Lane << "}";
}

namespace {

using smf::Track;

void Load(TMidiFile& File, const smf::Bytes& Bytes) {
    File.LoadFromMemory(Bytes.data(), Bytes.size());
}

// NoteTable may be longer than the song, with entries of an earlier one behind LastNote, so only
// the first LastNote + 1 count. LastNote is -1 for a song without notes, which gives an empty
// vector.
std::vector<TNoteEntry> Valid(const TSongState& Song) {
    return {Song.NoteTable.begin(), Song.NoteTable.begin() + (Song.LastNote + 1)};
}

// The walk over every tick, done literally: for each tick from 0 to the end, each track in
// index order hands over events while their tick equals the current one. The fast build
// must give exactly this table, tempo and sequence of progress positions.
struct TWalk {
    std::vector<TNoteEntry> Table;
    int32_t LaneCount = 0;
    int32_t Bpm = 0;
    // Holds a position only when it differs from the one before it.
    std::vector<int32_t> Progress;
};

// Visits every track at every tick, so the cost grows with End times the number of tracks. It sets
// File's Bpm on the way. It knows only divisions in ticks per quarter note and takes the track
// index as the lane, so it does not fit time code or one-track songs.
TWalk TickByTick(TMidiFile& File, int32_t End) {
    TWalk W;
    const int32_t Tracks = File.NumberOfTracks();
    // Ticks per minute: at 120 bpm and 96 ticks a quarter, 11520. The start is 120 bpm whatever
    // Bpm the reader holds.
    long double BQ = 120.0L * File.TicksPerQuarter();
    long double OffsetMs = 0;
    int32_t TempoTick = 0;
    auto Time = [&](int64_t Tick) {
        // The order of these steps decides the halves, since each step rounds. With an 80-bit long
        // double, 48 / 11520 comes out a trace too large, so 250 ms ends just above 2.5 and gives
        // 300, not the even 200.
        long double q = static_cast<long double>(Tick - TempoTick) / BQ;
        q = q * 60000;
        q = OffsetMs + q;
        q = q / 100;
        return static_cast<int32_t>(std::nearbyint(q)) * 100;
    };
    std::vector<int32_t> Cursor(size_t(Tracks), 0);
    for (int64_t J = 0; J <= End; ++J) {
        // The first position comes at tick 149. End is therefore at least 149 whenever it is the
        // divisor, and a song that ends at 0 shows no progress.
        if ((J + 1) % 150 == 0) {
            const int32_t P = static_cast<int32_t>(
                std::nearbyint(static_cast<long double>(J * 100) / static_cast<long double>(End)));
            if (W.Progress.empty() || W.Progress.back() != P) W.Progress.push_back(P);
        }
        for (int32_t R = 0; R < Tracks; ++R) {
            const TMidiTrack& T = *File.TrackAt(R);
            if (T.EventCount() == 0) continue;
            const TMidiEvent* E = T.EventAt(Cursor[size_t(R)]);
            // The test is for equality, so an event whose tick has already passed, or is below 0,
            // never matches and holds back the rest of its track for good.
            while (E->AbsoluteTicks == J) {
                // Velocity 0 is no reason to skip: an event counts as a note as soon as a length
                // was matched to it.
                if (E->Status >= 0x90 && E->Status <= 0x9F && E->NoteLength > 0)
                    W.Table.push_back({E->Data1, E->Data2, Time(J), R});
                if (E->Status == 0xFF && E->Data1 == 0x51 && E->Text.size() >= 3) {
                    // A tempo event carries microseconds per quarter note in three bytes, highest
                    // first. The casts to uint8_t keep bytes from 0x80 up from being
                    // sign-extended.
                    const uint32_t Us = uint32_t(uint8_t(E->Text[0])) << 16 |
                                        uint32_t(uint8_t(E->Text[1])) << 8 | uint8_t(E->Text[2]);
                    // Zero would be a divisor below; such an event leaves tempo and offset as they
                    // are.
                    if (Us != 0) {
                        // The time since the last change must be added by the old rate, before BQ
                        // and TempoTick are replaced. The sum stays unrounded, so errors do not
                        // build up over many changes.
                        OffsetMs = OffsetMs + static_cast<long double>(J - TempoTick) / BQ * 60000;
                        // The reader gets whole beats per minute, cut off: 652174 gives 91. BQ
                        // below keeps the fraction, 91.99998, and that is what times the notes.
                        File.SetBpm(int32_t(60000000u / Us));
                        BQ = (60000000.0L / Us) * File.TicksPerQuarter();
                        TempoTick = int32_t(J);
                    }
                }
                // The cursor stays on the last event instead of running past the end. The break is
                // needed because that event would match the same tick again.
                if (Cursor[size_t(R)] >= T.EventCount() - 1) break;
                E = T.EventAt(++Cursor[size_t(R)]);
            }
        }
    }
    // The count wraps at 256, so 300 tracks give 44.
    W.LaneCount = Tracks % 256;
    W.Bpm = File.Bpm();
    return W;
}

// A note of the given length, as a note-on followed by its note-off.
Track& Note(Track& T, uint32_t Delta, int Ch, int Key, int Vel, uint32_t Length = 10) {
    // The track stands at the note-off afterwards, so the next delta counts from there: a note at
    // 48 ends at 58, and one meant for tick 9600 needs 9600 - 58.
    return T.NoteOn(Delta, Ch, Key, Vel).NoteOff(Length, Ch, Key);
}

struct TCase {
    const char* Name;
    std::function<smf::Bytes()> Make;
    std::vector<TNoteEntry> Expected;
    // For one track this is the highest lane used plus 2, so 3 for channel 0 and 2 without notes;
    // for several tracks it is their number modulo 256.
    int LaneCount;
    int32_t BpmBefore;  // if not 0, the reader's Bpm before the build, as an earlier song leaves it
    int32_t BpmAfter;
};

const TCase Cases[] = {
    {"HalvesWithoutTempoEventUse120Bpm",
     [] {
         Track T;
         // The notes fall on ticks 48, 96, 144 and 240, or 250, 500, 750 and 1250 ms. Three are
         // halves: 250 comes out slightly high and gives 300, 750 gives 800, and 1250 is hit
         // exactly and goes to the even 1200.
         T.NoteOn(48, 0, 60, 100).NoteOn(48, 0, 61, 100).NoteOn(48, 0, 62, 100);
         T.NoteOn(96, 0, 63, 100);
         T.NoteOff(10, 0, 60).NoteOff(0, 0, 61).NoteOff(0, 0, 62).NoteOff(0, 0, 63);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{60, 100, 300, 1}, {61, 100, 500, 1}, {62, 100, 800, 1}, {63, 100, 1200, 1}},
     3,
     60,
     60},
    {"TempoChangeAt960",
     [] {
         Track T;
         T.Tempo(0, 500000);
         Note(T, 0, 0, 60, 100, 0);  // off at the same tick: no length, no entry
         Note(T, 0, 0, 64, 100, 96);
         // Ten quarters of 500 ms put the change at 5000 ms. The note 96 ticks later is one
         // quarter of 1000 ms on, at 6000.
         T.Tempo(960 - 96, 1000000);
         T.NoteOn(0, 0, 61, 100).NoteOn(96, 0, 62, 100).NoteOff(10, 0, 61).NoteOff(0, 0, 62);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{64, 100, 0, 1}, {61, 100, 5000, 1}, {62, 100, 6000, 1}},
     3,
     0,
     60},
    {"OnlyNotesWithLengthCount",
     [] {
         Track T;
         T.NoteOn(0, 0, 50, 100);  // never closed
         Note(T, 0, 0, 51, 100, 0);
         // Velocity 0 ends the note at 0 and is then matched itself by the later note-off.
         T.NoteOn(0, 0, 64, 100).NoteOn(96, 0, 64, 0).NoteOff(96, 0, 64);
         T.Control(0, 0, 7, 100).Program(0, 0, 5);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{64, 100, 0, 1}, {64, 0, 500, 1}},
     3,
     0,
     0},
    {"OneTrackLanesAreChannelPlusOne",
     [] {
         Track T;
         // Lane 10 is channel 9 plus one, and the lane count of 12 follows from it. Both notes
         // share tick 0 and keep file order, not lane order.
         T.NoteOn(0, 9, 36, 90).NoteOn(0, 0, 60, 100).NoteOff(10, 9, 36).NoteOff(0, 0, 60);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{36, 90, 0, 10}, {60, 100, 0, 1}},
     12,
     0,
     0},
    {"SameTickByTrackThenFileOrder",
     [] {
         Track Tempo, A, B;
         Tempo.Tempo(0, 500000).EndOfTrack();
         A.NoteOn(0, 0, 60, 1).NoteOn(0, 0, 61, 2).NoteOn(96, 0, 62, 3);
         A.NoteOff(10, 0, 60).NoteOff(0, 0, 61).NoteOff(0, 0, 62).EndOfTrack();
         // Key 71 at tick 48 goes before key 62 at tick 96 although its track comes later: tick
         // first, then track, then place in the file.
         B.NoteOn(0, 3, 70, 4).NoteOn(48, 3, 71, 5).NoteOff(100, 3, 70).NoteOff(0, 3, 71);
         return smf::File(1, 96, {Tempo, A, B.EndOfTrack()});
     },
     {{60, 1, 0, 1}, {61, 2, 0, 1}, {70, 4, 0, 2}, {71, 5, 300, 2}, {62, 3, 500, 1}},
     3,
     0,
     120},
    {"NonIntegralTempoIsExact",
     [] {
         // 652174 us per quarter: 91 bpm as an integer, 91.99998... exactly.
         Track T;
         T.Tempo(0, 652174);
         Note(T, 48, 0, 60, 100);         // 326.087 ms
         Note(T, 9600 - 58, 0, 61, 100);  // 65217.4 ms (65934 at 91 bpm)
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{60, 100, 300, 1}, {61, 100, 65200, 1}},
     3,
     0,
     91},
    {"OffsetIsExactNotRounded",
     [] {
         Track T;
         T.Tempo(0, 652174);
         T.NoteOn(9600, 0, 61, 100);                                    // 65217.4 ms
         T.Tempo(0, 3140000);                                           // offset 65217.4, not 65217
         T.NoteOn(1, 0, 62, 100).NoteOff(10, 0, 61).NoteOff(0, 0, 62);  // 65250.1 ms, not 65249.7
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{61, 100, 65200, 1}, {62, 100, 65300, 1}},
     3,
     0,
     19},
    {"TempoInLaterTrackActsAtItsTick",
     [] {
         // Tick 184 is 1250.00017 ms (-> 1300) by the old tempo, and the exact offset the new
         // one starts from is the same; from there track 2's tempo times every track.
         Track Tempo, A, B;
         Tempo.Tempo(0, 652174).EndOfTrack();
         // Track 1 is visited before track 2 at tick 184, so this note is still timed by the old
         // tempo.
         Note(A, 184, 0, 60, 100).EndOfTrack();
         B.Tempo(184, 500000).NoteOn(0, 1, 61, 100).NoteOn(48, 1, 62, 100);
         B.NoteOff(10, 1, 61).NoteOff(0, 1, 62).EndOfTrack();
         return smf::File(1, 96, {Tempo, A, B});
     },
     {{60, 100, 1300, 1}, {61, 100, 1300, 2}, {62, 100, 1500, 2}},
     3,
     0,
     120},
    // Time code runs in real time, whatever the tempo events say (ticks per second: 25 x 40,
    // 24 x 10, 29.97 x 4, 30 x 80).
    {"TimeCode25x40",
     [] {
         Track T;
         T.Tempo(0, 1000000);
         // 1000 ticks a second make a tick one millisecond. The note lasts until 3500, so the next
         // one, 6000 further on, is at 9500.
         Note(T, 2540, 0, 60, 100, 960);  // 2540 ms
         T.Tempo(0, 250000);
         Note(T, 6000, 0, 61, 100);  // 9500 ms
         return smf::File(0, 0xE728, {T.EndOfTrack()});
     },
     {{60, 100, 2500, 1}, {61, 100, 9500, 1}},
     3,
     0,
     240},  // the reader's Bpm; the table applies no tempo
    {"TimeCode24x10",
     [] {
         Track T;
         Note(T, 250, 0, 60, 100);  // 1041.7 ms
         return smf::File(0, 0xE80A, {T.EndOfTrack()});
     },
     {{60, 100, 1000, 1}},
     3,
     0,
     0},
    {"TimeCode2997x4",
     [] {
         Track T;
         // The high byte 0xE3 is -29, which stands for 29.97 frames a second.
         Note(T, 11988, 0, 60, 100);  // 99999.9 ms (99900 at 30 frames)
         return smf::File(0, 0xE304, {T.EndOfTrack()});
     },
     {{60, 100, 100000, 1}},
     3,
     0,
     0},
    {"TimeCode30x80",
     [] {
         Track T;
         T.Tempo(0, 2000000);
         Note(T, 16900, 0, 60, 100);  // 7041.7 ms
         return smf::File(0, 0xE250, {T.EndOfTrack()});
     },
     {{60, 100, 7000, 1}},
     3,
     0,
     30},
    {"ShortOrZeroTempoChangesNothing",
     [] {
         Track T;
         // The first tempo event has two bytes instead of three, the second gives 0. Both are
         // passed over, so the note at tick 96 stays at 500 ms and the reader keeps its 77.
         T.Meta(0, 0x51, std::string("\x07\xA1", 2)).Tempo(0, 0);
         Note(T, 96, 0, 60, 100);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {{60, 100, 500, 1}},
     3,
     77,
     77},
    {"OneTrackWithoutNotes",
     [] {
         Track T;
         // A tempo event counts even where no note follows it: the reader ends at 120.
         T.Tempo(0, 500000);
         return smf::File(0, 96, {T.EndOfTrack()});
     },
     {},
     2,
     0,
     120},
    {"TracksWithoutNotes",
     [] {
         return smf::File(1, 96, {Track().EndOfTrack(), Track()});
     },
     {},
     2,
     0,
     0},
    {"NoTracks", [] { return smf::File(1, 96, {}); }, {}, 0, 0, 0},
};

void PrintTo(const TCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class NoteTableCase : public testing::TestWithParam<TCase> {};

TEST_P(NoteTableCase, BuildsTheTable) {
    const TCase& C = GetParam();
    TMidiFile File;
    Load(File, C.Make());
    // Set after loading, so that the build finds it. It must not influence the times; without a
    // usable tempo event it must come out unchanged.
    if (C.BpmBefore != 0) File.SetBpm(C.BpmBefore);
    TSongState Song;
    // A stale value the build has to replace, with -1 when there are no notes.
    Song.LastNote = 12345;
    BuildNoteTable(File, SongEndTick(File), Song);
    EXPECT_EQ(Valid(Song), C.Expected);
    EXPECT_EQ(Song.LastNote, int32_t(C.Expected.size()) - 1);
    EXPECT_EQ(Song.LaneCount, C.LaneCount);
    EXPECT_EQ(File.Bpm(), C.BpmAfter);
}

INSTANTIATE_TEST_SUITE_P(NoteTable, NoteTableCase, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TNoTimeCase {
    int Division;
    const char* Message;
};

class NoTime : public testing::TestWithParam<TNoTimeCase> {};

// A division that gives no time must be refused before any output is written, so that the song
// shown so far survives a failed build.
TEST_P(NoTime, ThrowsBeforeTouchingAnything) {
    Track T;
    T.Tempo(0, 1000000);
    Note(T, 0, 0, 60, 100);
    TMidiFile File;
    Load(File, smf::File(0, GetParam().Division, {T.EndOfTrack()}));
    // The tempo event in the file would set 60, so a build that applied it before throwing would
    // show up below.
    const int32_t Bpm = File.Bpm();
    TSongState Song;
    // Stands for an earlier song; table, last note and lane count must all come through the
    // exception.
    Song.NoteTable.assign(3, TNoteEntry{1, 2, 300, 4});
    Song.LastNote = 2;
    Song.LaneCount = 9;
    try {
        BuildNoteTable(File, SongEndTick(File), Song);
        FAIL() << "no error";
    } catch (const ENoteTableError& E) {
        EXPECT_STREQ(E.what(), GetParam().Message);
    }
    EXPECT_EQ(Valid(Song), std::vector<TNoteEntry>(3, TNoteEntry{1, 2, 300, 4}));
    EXPECT_EQ(Song.LaneCount, 9);
    EXPECT_EQ(File.Bpm(), Bpm);
}

INSTANTIATE_TEST_SUITE_P(
    NoteTable, NoTime,
    testing::Values(TNoTimeCase{0, "Cannot time the notes: the file has 0 ticks per quarter note"},
                    TNoTimeCase{0xE628,
                                "Cannot time the notes: the file's time code division -26x40 gives "
                                "no time"},
                    TNoTimeCase{0xE700,
                                "Cannot time the notes: the file's time code division -25x0 gives "
                                "no time"}),
    [](const auto& Info) { return "Division" + std::to_string(Info.param.Division); });

TEST(NoteTable, HoldsEveryNoteBeyond250001) {
    constexpr int Count = 250100;
    Track T;
    for (int I = 0; I < Count; ++I) Note(T, 0, I % 16, I % 128, 100, 1);  // one note per tick
    TMidiFile File;
    Load(File, smf::File(0, 96, {T.EndOfTrack()}));
    TSongState Song;
    BuildNoteTable(File, SongEndTick(File), Song);
    // An assertion, not an expectation: the next check indexes entry 250000 and may only run if
    // the table reaches that far.
    ASSERT_EQ(Song.LastNote, Count - 1);
    // Tick 250000 at 120 bpm and 96 per quarter: 1302083.3 ms.
    EXPECT_EQ(Song.NoteTable[250000], (TNoteEntry{250000 % 128, 100, 1302100, 250000 % 16 + 1}));
    // The highest channel, 15, has lane 16, and two more make 18.
    EXPECT_EQ(Song.LaneCount, 18);
}

TEST(NoteTable, GivesEveryTrackItsLaneBeyond101Tracks) {
    constexpr int Tracks = 300;
    std::vector<Track> Ts(Tracks);
    // Higher tracks start earlier: track 299 at tick 1, track 0 at tick 300. The table must
    // therefore list the lanes backwards, from 299 down to 0.
    for (int R = 0; R < Tracks; ++R) Note(Ts[size_t(R)], uint32_t(Tracks - R), 0, 60, 100);
    TMidiFile File;
    Load(File, smf::File(1, 96, Ts));
    TSongState Song;
    BuildNoteTable(File, SongEndTick(File), Song);
    ASSERT_EQ(Song.LastNote, Tracks - 1);
    for (int I = 0; I < Tracks; ++I) EXPECT_EQ(Song.NoteTable[size_t(I)].Lane, Tracks - 1 - I);
    // Only the count wraps, to 44; the lanes in the entries above keep their full numbers.
    EXPECT_EQ(Song.LaneCount, Tracks % 256);
}

TEST(NoteTable, SongEndTickIsTheLatestTrackEnd) {
    TMidiFile File;
    EXPECT_EQ(SongEndTick(File), 0);
    Track Up, Back, Empty;
    Up.NoteOn(500, 0, 60, 1).NoteOff(10, 0, 60);
    // The cast wraps the negative delta to 32 bits, and adding it takes the track back from 1000
    // to -300.
    Back.NoteOn(1000, 0, 60, 1).NoteOff(uint32_t(-1300), 0, 60);  // ends at -300
    Load(File, smf::File(1, 96, {Up, Back}));
    // What counts is where a track stops, not the highest tick it passed: 510 wins although the
    // other track has an event at 1000.
    EXPECT_EQ(SongEndTick(File), 510);
    Load(File, smf::File(1, 96, {Back}));
    EXPECT_EQ(SongEndTick(File), -300);
    Load(File, smf::File(1, 96, {Back, Empty}));
    // A track without events ends at 0, which is later than -300. Alone, as above, the negative
    // end stays negative.
    EXPECT_EQ(SongEndTick(File), 0);
}

std::vector<int32_t> Positions(TMidiFile& File, int32_t End, TSongState& Song) {
    std::vector<int32_t> Shown;
    BuildNoteTable(File, End, Song, [&](int32_t P) { Shown.push_back(P); });
    return Shown;
}

// With a single track, progress goes by events read and not by ticks, as it does with several
// tracks.
TEST(NoteTableProgress, OneTrackOf10000EventsShowsEvery150thEvent) {
    Track T;
    for (int I = 0; I < 5000; ++I) Note(T, 1, 0, 60, 100, 1);
    TMidiFile File;
    Load(File, smf::File(0, 96, {T}));
    ASSERT_EQ(File.TrackAt(0)->EventCount(), 10000);
    TSongState Song;
    // u = 150 k: u x 100 / 10000 - 1 = (3k - 2) / 2, halves rounded to even.
    std::vector<int32_t> Expected;
    // 67 positions, because 150 x 66 = 9900 is the last multiple below 10000.
    for (int K = 0; K < 67; ++K) {
        const int Twice = 3 * K - 2;
        int Rounded = Twice >= 0 ? Twice / 2 : -1;
        // An odd Twice means a half that the division cut down; an odd result then goes up to the
        // even neighbour. K = 3 gives 7 / 2 = 3 and so 4, while K = 1 gives 0 and stays.
        if (Twice % 2 != 0 && Rounded % 2 != 0) ++Rounded;
        Expected.push_back(Rounded);
    }
    EXPECT_EQ(Expected[1], 0);
    EXPECT_EQ(Expected[3], 4);
    EXPECT_EQ(Positions(File, SongEndTick(File), Song), Expected);
}

TEST(NoteTableProgress, LongSongMovesThroughEveryPercentOnce) {
    Track A, B;
    Note(A, 0, 0, 60, 100);
    // Two notes two billion ticks apart: the build has to leap over the gap and still report each
    // percentage exactly once.
    Note(B, 2000000000, 0, 61, 100);
    TMidiFile File;
    Load(File, smf::File(1, 96, {A, B}));
    TSongState Song;
    std::vector<int32_t> Expected;
    for (int P = 0; P <= 100; ++P) Expected.push_back(P);
    EXPECT_EQ(Positions(File, SongEndTick(File), Song), Expected);
    EXPECT_EQ(Song.LastNote, 1);
}

// Files built to hit the corners of the tick-by-tick walk, plus random ones.
struct TWalkCase {
    const char* Name;
    std::function<smf::Bytes()> Make;
};

const TWalkCase WalkCases[] = {
    {"TrackGoingBackwardsStops",
     [] {
         Track A, B;
         // The ticks run 10, 20, 5, 45. After 20 the walk never meets tick 5 again, so key 61 is
         // lost although its note-off at 45 lies within the song.
         Note(A, 10, 0, 60, 1).NoteOn(uint32_t(-15), 0, 61, 2).NoteOff(40, 0, 61);
         Note(B, 0, 0, 70, 3, 200);
         return smf::File(1, 96, {A, B});
     }},
    {"EventBeyondTheEndStops",
     [] {
         Track A, B;
         Note(A, 0, 0, 60, 1).NoteOn(0x40000000, 0, 61, 2);
         // Leads back to tick 60, inside the song, but the event far beyond the end stands in
         // front of it and is never reached, so key 62 must be missing.
         Note(A, uint32_t(-0x40000000 + 50), 0, 62, 3);
         Note(B, 150, 0, 70, 3, 200);
         return smf::File(1, 96, {A, B});
     }},
    {"TrackStartingBelowZeroYieldsNothing",
     [] {
         Track A, B;
         Note(A, uint32_t(-5), 0, 60, 1, 20);
         // Ends at tick 150, so that exactly one progress position appears, at tick 149: 14900 /
         // 150 rounds to 99.
         Note(B, 149, 0, 70, 3, 1);
         return smf::File(1, 96, {A, B});
     }},
    {"EveryTrackEndingBelowZero",
     [] {
         Track A, B;
         Note(A, 0, 0, 60, 1).NoteOn(uint32_t(-50), 0, 61, 1);
         // The tracks end at -40 and -1, so the end is -1 and no tick is walked at all: even the
         // note at tick 0 stays out.
         Note(B, uint32_t(-1), 0, 70, 3, 0);
         return smf::File(1, 96, {A, B});
     }},
    {"EverythingAtTickZero",
     [] {
         Track A, B;
         // The one tick walked yields no notes, but its tempo must still reach the reader, as 150
         // bpm.
         Note(A, 0, 0, 60, 1, 0).Tempo(0, 400000);
         Note(B, 0, 0, 70, 3, 0);
         return smf::File(1, 96, {A, B, Track()});
     }},
};

// InOrder: no track's ticks fall or leave the song, so that every event is reached. Dense:
// hundreds of events a track a few ticks apart, as in large songs, and tempos only among the
// first events.
smf::Bytes RandomFile(std::mt19937& Rng, bool InOrder = false, bool Dense = false) {
    // Takes the generator's raw numbers, whose sequence the standard fixes, so a seed gives the
    // same files with every standard library.
    auto Pick = [&](int N) { return int(Rng() % uint32_t(N)); };
    // The zeros put many events on one tick; 149, 150 and 300 jump around the progress step. Dense
    // files draw from the first eight only, so they move at most 48 ticks at a time.
    const uint32_t Deltas[] = {0, 0, 0, 0, 1, 2, 7, 48, 149, 150, 300};
    // From 2 to 7 tracks, never one: a one-track song has other lanes and another progress count,
    // which TickByTick does not model.
    const int TrackCount = 2 + Pick(6);
    std::vector<Track> Ts(static_cast<size_t>(TrackCount));
    for (Track& T : Ts) {
        if (Pick(10) == 0) continue;  // a track without events
        if (!InOrder && Pick(12) == 0) T.Control(uint32_t(-1 - Pick(20)), 0, 7, 1);  // below 0
        const int Events = Dense ? 400 + Pick(800) : Pick(80);
        for (int I = 0; I < Events; ++I) {
            const uint32_t D = Deltas[Pick(Dense ? 8 : 11)];
            int Kind = Pick(40);
            // Kinds 36 and 37 move a track backwards or past the end; as kind 38 they become a
            // plain controller event.
            if (InOrder && (Kind == 36 || Kind == 37)) Kind = 38;
            // A dense song changes tempo only near its start, so that long runs of notes share
            // one tempo, as in large songs.
            if (Dense && I >= 20 && Kind >= 30 && Kind <= 35) Kind = 20;
            // Just twelve pairs of channel and key, so that notes overlap and many note-offs find
            // a partner.
            const int Ch = Pick(3), Key = 60 + Pick(4);
            if (Kind < 16) {
                const int Vel = Pick(4) == 0 ? 0 : 1 + Pick(127);
                T.Delta(D).Raw({uint8_t(0x90 | Ch), uint8_t(Key), uint8_t(Vel)});
            } else if (Kind < 30) {
                T.NoteOff(D, Ch, Key);
            } else if (Kind < 33) {
                T.Tempo(D, uint32_t(150000 + Pick(1500000)));
            } else if (Kind == 33) {
                T.Tempo(D, 652174);
            } else if (Kind == 34) {
                T.Tempo(D, 0);
            } else if (Kind == 35) {
                T.Meta(D, 0x51, std::string("\x07", 1));
            } else if (Kind == 36) {
                // Backwards.
                T.Control(D, 0, 1, 2).Control(uint32_t(-1 - Pick(200)), 0, 1, 3);
            } else if (Kind == 37) {
                // Far beyond the end and straight back.
                T.Control(D, 0, 1, 2).NoteOn(0x30000000, 0, 60, 9);
                T.NoteOff(uint32_t(-0x30000000), 0, 60);
            } else {
                T.Control(D, Ch, 7, 100);
            }
        }
    }
    // Seven ticks a quarter give a tick of 71.4 ms at 120 bpm, so most times do not come out even.
    return smf::File(1, Pick(3) == 0 ? 7 : 96, Ts);
}

void ExpectSameAsTickByTick(const smf::Bytes& Bytes) {
    TMidiFile Slow;
    Load(Slow, Bytes);
    const int32_t End = SongEndTick(Slow);
    // Bounds the cost of the reference walk, which takes every tick one by one.
    ASSERT_LE(End, 200000) << "too long for the tick-by-tick walk";
    const TWalk Expected = TickByTick(Slow, End);
    // A second reader, because TickByTick has already changed the Bpm of the first.
    TMidiFile Fast;
    Load(Fast, Bytes);
    TSongState Song;
    Song.NoteTable.assign(50, TNoteEntry{-1, -1, -1, -1});  // a larger earlier song
    const std::vector<int32_t> Shown = Positions(Fast, End, Song);
    EXPECT_EQ(Valid(Song), Expected.Table);
    EXPECT_EQ(Song.LaneCount, Expected.LaneCount);
    EXPECT_EQ(Fast.Bpm(), Expected.Bpm);
    EXPECT_EQ(Shown, Expected.Progress);
}

void PrintTo(const TWalkCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class FastWalk : public testing::TestWithParam<TWalkCase> {};

TEST_P(FastWalk, EqualsTickByTickWalk) {
    ExpectSameAsTickByTick(GetParam().Make());
}

INSTANTIATE_TEST_SUITE_P(NoteTable, FastWalk, testing::ValuesIn(WalkCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(FastWalk, EqualsTickByTickWalkOnRandomFiles) {
    // A fixed seed, so a failing file number names the same file on the next run. All three loops
    // share the generator, so an added or dropped draw in RandomFile changes every file after it.
    std::mt19937 Rng(20261214);
    for (int I = 0; I < 300; ++I) {
        SCOPED_TRACE("file " + std::to_string(I));
        ExpectSameAsTickByTick(RandomFile(Rng));
        // Stops at the first file that differs; the trace carries its number.
        if (HasFailure()) break;
    }
    // Files whose every event is reached, tempos and notes alike.
    for (int I = 0; I < 300; ++I) {
        SCOPED_TRACE("file in order " + std::to_string(I));
        ExpectSameAsTickByTick(RandomFile(Rng, true));
        if (HasFailure()) break;
    }
    for (int I = 0; I < 40; ++I) {
        SCOPED_TRACE("dense file " + std::to_string(I));
        // Even numbers are in order, odd ones may also run backwards or leave the song.
        ExpectSameAsTickByTick(RandomFile(Rng, I % 2 == 0, true));
        if (HasFailure()) break;
    }
}

}  // namespace
