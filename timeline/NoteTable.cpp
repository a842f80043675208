#include "timeline/NoteTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "midi/BulkMemory.h"
#include "midi/MidiFile.h"
#include "midi/Tempo.h"
#include "midi/TempoMap.h"
#include "midi/TrackMerge.h"

namespace {

bool IsNote(const TMidiEvent& E) {
    return E.Status >= 0x90 && E.Status <= 0x9F && E.NoteLength > 0;
}

// Round to nearest, ties to even. llrint is one instruction where nearbyint saves and
// restores the floating-point environment, which showed in the build time of large songs.
inline long double RoundHalfEven(long double X) {
    if (std::fabs(X) < 0x1p62L) return static_cast<long double>(std::llrint(X));
    return std::nearbyint(X);
}

// Times notes with the song's tempo map, to the 100 ms step of the frame clock, and writes
// the file's Bpm at each tempo applied.
class TNoteTimer {
public:
    // Division gives time.
    TNoteTimer(TMidiFile& MidiFile, TTimeDivision Division)
        : File(MidiFile), TimeCode(Division.IsTimeCode()), Tempo(Division) {}

    // Within one tempo the time never falls as the tick grows (every step of the sum is
    // monotonic), so when two ticks give the same time, every tick between them does too. The
    // span of ticks of the last answer is kept until the tempo changes: a dense song then
    // computes one time per 100 ms step instead of one per note.
    int32_t StartTime(int32_t Tick) {
        if (HaveSpan && Tick >= SpanFirst && Tick <= SpanLast) {
            SpanUsed = true;
            return SpanTime;
        }
        return StartSpan(Tick);
    }

    // UsPerQuarter is not 0.
    void Apply(uint32_t UsPerQuarter, int32_t Tick) {
        // Time code runs in real time: its file keeps the Bpm it was read with.
        if (TimeCode) return;
        Tempo.Apply(UsPerQuarter, Tick);
        File.SetBpm(static_cast<int32_t>(60000000u / UsPerQuarter));
        HaveSpan = false;
    }

private:
    [[gnu::noinline]] int32_t StartSpan(int32_t Tick) {
        // A sparse song has about one note per time: guessing spans would only cost there, so
        // after a span that served no further note only every 8th span is guessed.
        const bool Guess = SpanUsed || ++Unused % 8 == 0;
        SpanUsed = false;
        SpanTime = ComputeStartTime(Tick);
        SpanFirst = SpanLast = Tick;
        HaveSpan = true;
        // Guess the last tick before the time steps up; keep it only when it gives the same time.
        if (Guess && SpanTime > -2147483600 && SpanTime < 2147483600) {
            const long double Step = (static_cast<long double>(SpanTime / 100) + 0.5L) * 100;
            const long double Guess =
                static_cast<long double>(Tempo.TempoTick()) +
                std::ceil((Step - Tempo.OffsetMs()) / 60000 * Tempo.TicksPerMinute()) - 1;
            int32_t Last = Guess >= INT32_MAX
                               ? INT32_MAX
                               : static_cast<int32_t>(std::max<long double>(Guess, Tick));
            for (int Try = 0; Try < 2 && Last > Tick; ++Try, --Last) {
                if (ComputeStartTime(Last) == SpanTime) {
                    SpanLast = Last;
                    break;
                }
            }
        }
        return SpanTime;
    }

    int32_t ComputeStartTime(int32_t Tick) const {
        const long double R = RoundHalfEven(Tempo.TimeMs(Tick) / 100);
        // Saturate instead of wrapping: only absurd tick spans get here.
        constexpr long double Limit = 21474836;  // 100 x this still fits in 32 bits
        if (R > Limit) return 2147483600;
        if (R < -Limit) return -2147483600;
        return static_cast<int32_t>(R) * 100;
    }

    TMidiFile& File;
    const bool TimeCode;
    TTempoMap Tempo;
    bool HaveSpan = false;
    bool SpanUsed = true;
    uint32_t Unused = 0;
    int32_t SpanFirst = 0;
    int32_t SpanLast = 0;
    int32_t SpanTime = 0;
};

// Reports a progress position only when it differs from the one reported last.
class TProgressSink {
public:
    explicit TProgressSink(const TBuildProgress& Callback) : Progress(Callback) {}
    void Show(int32_t Position) {
        if (!Progress || (Shown && Position == Last)) return;
        Shown = true;
        Last = Position;
        Progress(Position);
    }

private:
    const TBuildProgress& Progress;
    bool Shown = false;
    int32_t Last = 0;
};

// The multi-track walk shows round(j x 100 / EndTick) before the ticks j with (j + 1) mod 150
// = 0. The value never falls as j grows, so runs of equal values are skipped by bisection
// instead of visiting every 150th tick of a long song.
class TTickProgress {
public:
    TTickProgress(int32_t EndTick, TProgressSink& Sink) : End(EndTick), Out(Sink) {
        LastStep = End >= 149 ? (int64_t(End) - 149) / 150 : -1;
    }

    // Shows the positions of every progress tick up to and including Tick.
    void Reach(int64_t Tick) {
        while (Next <= LastStep && TickOf(Next) <= Tick) {
            const int32_t V = ValueAt(Next);
            Out.Show(V);
            // First step after Next whose value differs from V.
            int64_t Lo = Next + 1, Hi = LastStep + 1;
            while (Lo < Hi) {
                const int64_t Mid = Lo + (Hi - Lo) / 2;
                if (ValueAt(Mid) != V)
                    Hi = Mid;
                else
                    Lo = Mid + 1;
            }
            Next = Lo;
        }
    }

private:
    static int64_t TickOf(int64_t Step) { return Step * 150 + 149; }
    int32_t ValueAt(int64_t Step) const {
        const long double Percent =
            static_cast<long double>(TickOf(Step) * 100) / static_cast<long double>(End);
        return static_cast<int32_t>(std::nearbyint(Percent));
    }

    const int32_t End;
    TProgressSink& Out;
    int64_t LastStep;
    int64_t Next = 0;
};

// The walk of a song's tracks takes a track's next event only when its tick comes up, so a
// track stops for good at the first event that lies below 0, before its predecessor, or
// beyond the end tick. Room has space for every event of the track.
uint64_t* CollectItems(const TMidiTrack& Track, int32_t EndTick, uint64_t* P, int64_t& Tempos) {
    int32_t Previous = 0;
    const int32_t Count = Track.EventCount();
    for (int32_t I = 0; I < Count; ++I) {
        const TMidiEvent& E = *Track.EventAt(I);
        const int32_t Tick = E.AbsoluteTicks;
        if (Tick < Previous || Tick > EndTick) break;
        Previous = Tick;
        const uint64_t At = TrackItem(Tick, 0);
        // A note's item carries its velocity and key. Every event is written and only a note kept:
        // whether an event is a note is as good as random in a dense song, and a branch on it cost
        // more than the rest of the walk.
        *P = At | uint32_t(E.Data2) << 8 | E.Data1;
        P += (uint32_t(uint8_t(E.Status - 0x90)) < 16u) & (E.NoteLength > 0);
        // A tempo that changes nothing is left out: it would not change a single time.
        if (const uint32_t T = TempoOf(E)) {
            *P++ = TempoItem(Tick, T);
            ++Tempos;
        }
    }
    return P;
}

// Builds the table of a song of several tracks into Table: the tracks' items merged in
// playing order, notes timed with the tempo as it stands at their tick, tempos applied in
// their place.
void MergeSong(TMidiFile& MidiFile, int32_t EndTick, TNoteTimer& Timer, TTickProgress& Progress,
               TNoteTable& Table) {
    int64_t Tempos = 0;
    const TSongItems Items(MidiFile, [&](const TMidiTrack& Track, uint64_t* Room) {
        return CollectItems(Track, EndTick, Room, Tempos);
    });
    const size_t Notes = size_t(Items.Count() - Tempos);
    Table.resize(Notes);  // entries left to the merge, which fills every one
    // The table's pages faulted in at once (see TSongItems for what bulk memory wins).
    AdviseBulk(Table.data(), Notes * sizeof(TNoteEntry));
    TNoteEntry* Out = Table.data();
    MergeTracks(Items.Tracks(),
                [&](int32_t Tick, int32_t Track, const uint64_t* I, const uint64_t* Last) {
                    Progress.Reach(Tick);
                    for (; I < Last; ++I) {
                        const uint32_t Item = ItemPayload(*I);
                        if (const uint32_t UsPerQuarter = ItemTempo(Item))
                            Timer.Apply(UsPerQuarter, Tick);
                        else
                            *Out++ = {int32_t(Item & 0xFF), int32_t(Item >> 8 & 0xFF),
                                      Timer.StartTime(Tick), Track};
                    }
                });
}
}  // namespace

int32_t SongEndTick(const TMidiFile& MidiFile) {
    // Negative when every track ends below 0 (deltas are signed).
    const int32_t Tracks = MidiFile.NumberOfTracks();
    int32_t End = Tracks > 0 ? INT32_MIN : 0;
    for (int32_t R = 0; R < Tracks; ++R) {
        const TMidiTrack* Track = MidiFile.TrackAt(R);
        const int32_t Count = Track->EventCount();
        const int32_t Last = Count > 0 ? Track->EventAt(Count - 1)->AbsoluteTicks : 0;
        if (Last > End) End = Last;
    }
    return End;
}

void BuildNoteTable(TMidiFile& MidiFile, int32_t EndTick, TSongState& Song,
                    const TBuildProgress& Progress) {
    const TTimeDivision Division = MidiFile.Division();
    if (!Division.GivesTime()) {
        if (!Division.IsTimeCode())
            throw ENoteTableError("Cannot time the notes: the file has 0 ticks per quarter note");
        throw ENoteTableError("Cannot time the notes: the file's time code division " +
                              Division.Text() + " gives no time");
    }

    const int32_t TrackCount = MidiFile.NumberOfTracks();
    TNoteTimer Timer(MidiFile, Division);
    TProgressSink Sink(Progress);
    uint8_t LaneCount = 0;

    // Built aside and swapped in at the end, so that a failed build leaves the song as it was.
    TNoteTable Table;

    if (TrackCount == 1) {
        const TMidiTrack& Track = *MidiFile.TrackAt(0);
        const int32_t Events = Track.EventCount();
        // Notes come in pairs of events in any sound file, so half the events suffice unless a
        // file plays tricks (then the table grows).
        Table.reserve(size_t(Events / 2 + 1));

        for (int32_t U = 0; U < Events; ++U) {
            if (U % 150 == 0) {
                const long double P =
                    static_cast<long double>(int64_t(U) * 100) / static_cast<long double>(Events) -
                    1;
                Sink.Show(static_cast<int32_t>(std::nearbyint(P)));
            }
            const TMidiEvent& E = *Track.EventAt(U);
            if (IsNote(E)) {
                const int32_t Lane = (E.Status - 0x90) + 1;
                Table.push_back({E.Data1, E.Data2, Timer.StartTime(E.AbsoluteTicks), Lane});
                if (Lane >= LaneCount) LaneCount = uint8_t(Lane);
            } else if (const uint32_t T = TempoOf(E)) {
                Timer.Apply(T, E.AbsoluteTicks);
            }
        }
        LaneCount = uint8_t(LaneCount + 2);
    } else {
        TTickProgress TickProgress(EndTick, Sink);
        MergeSong(MidiFile, EndTick, Timer, TickProgress, Table);
        TickProgress.Reach(EndTick);
        if (TrackCount > 1) LaneCount = uint8_t(TrackCount % 256);
    }

    const int32_t Count = int32_t(Table.size());
    Song.NoteTable.swap(Table);
    Song.LastNote = Count - 1;
    Song.LaneCount = LaneCount;
}
