#include "playback/NoteTable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "midi/BulkMemory.h"
#include "midi/MidiFile.h"
#include "midi/Tempo.h"

namespace {

bool IsNote(const TMidiEvent& E) {
    return E.Status >= 0x90 && E.Status <= 0x9F && E.NoteLength > 0;
}

// Round to nearest, ties to even. llrint is one instruction where nearbyint saves and
// restores the floating-point environment, which showed in the build time of large songs.
long double RoundHalfEven(long double X) {
    if (std::fabs(X) < 0x1p62L) return static_cast<long double>(std::llrint(X));
    return std::nearbyint(X);
}

// Turns ticks into song time with the exact tempo. Every operation is one long double step
// in the order given, so that times at exact halves round the same way on every build. B x Q
// is the ticks per minute, which a time code division fixes whatever the tempo events say.
class TTempoMap {
public:
    // File has its Bpm written at every tempo applied. Division gives time.
    TTempoMap(TMidiFile& MidiFile, TTimeDivision Division) : File(MidiFile), Division(Division) {
        SetTempo(500000);  // the sequencer's default of 120 bpm until the first tempo event
    }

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
        if (Division.IsTimeCode()) return;
        // Exact, never rounded: a rounding at every tempo event adds up over many of them and
        // moves the pictures away from the sound.
        OffsetMs = OffsetMs + Ticks(Tick) / BQ * 60000;
        File.SetBpm(static_cast<int32_t>(60000000u / UsPerQuarter));
        SetTempo(UsPerQuarter);
        TempoTick = Tick;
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
                static_cast<long double>(TempoTick) + std::ceil((Step - OffsetMs) / 60000 * BQ) - 1;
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
        long double q = Ticks(Tick) / BQ;
        q = q * 60000;
        q = OffsetMs + q;
        q = q / 100;
        const long double R = RoundHalfEven(q);
        // Saturate instead of wrapping: only absurd tick spans get here.
        constexpr long double Limit = 21474836;  // 100 x this still fits in 32 bits
        if (R > Limit) return 2147483600;
        if (R < -Limit) return -2147483600;
        return static_cast<int32_t>(R) * 100;
    }

    long double Ticks(int32_t Tick) const {
        return static_cast<long double>(int64_t(Tick) - int64_t(TempoTick));
    }
    void SetTempo(uint32_t UsPerQuarter) { BQ = Division.TicksPerMinute(UsPerQuarter); }

    TMidiFile& File;
    const TTimeDivision Division;
    long double BQ = 0;
    long double OffsetMs = 0;
    int32_t TempoTick = 0;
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

// A tournament over the tracks' next events: the smallest (tick, track index) wins, both
// packed in one key, the tick (never negative here) above the track. When the winner's track
// moves on, only the matches on its way to the root are played again: one comparison per
// level, where a binary heap needs two.
class TTrackTournament {
public:
    static constexpr uint64_t kDone = UINT64_MAX;  // a track without further events
    static uint64_t Key(int32_t Tick, int32_t Track) {
        return uint64_t(uint32_t(Tick)) << 32 | uint32_t(Track);
    }
    static int32_t TickOf(uint64_t Key) { return int32_t(Key >> 32); }
    static int32_t TrackOf(uint64_t Key) { return int32_t(Key & 0xFFFFFFFF); }

    // Keys[R] is track R's first key or kDone.
    explicit TTrackTournament(std::vector<uint64_t> FirstKeys)
        : Keys(std::move(FirstKeys)), Losers(std::max<size_t>(Keys.size(), 1)) {
        const size_t N = Keys.size();
        if (N == 0) {
            Keys.push_back(kDone);
            return;
        }
        // Leaves sit at N..2N-1 of an implicit tree; each inner node keeps its match's loser.
        std::vector<uint32_t> Winner(2 * N);
        for (size_t I = 0; I < N; ++I) Winner[N + I] = uint32_t(I);
        for (size_t Node = N - 1; Node >= 1; --Node) {
            const uint32_t A = Winner[2 * Node], B = Winner[2 * Node + 1];
            const bool AWins = Keys[A] < Keys[B];
            Winner[Node] = AWins ? A : B;
            Losers[Node] = AWins ? B : A;
        }
        Losers[0] = N > 1 ? Winner[1] : 0;
    }

    uint64_t Top() const { return Keys[Losers[0]]; }

    // The winning track's next key (kDone when it has no more).
    void ReplaceTop(uint64_t K) {
        uint32_t W = Losers[0];
        Keys[W] = K;
        const size_t N = Keys.size();
        // Without branches: which side wins is as good as random in a dense song.
        for (size_t Node = (N + W) / 2; Node > 0; Node /= 2) {
            const uint32_t L = Losers[Node];
            const uint64_t KL = Keys[L];
            const uint32_t Swap = 0u - uint32_t(KL < K);  // all ones when the loser wins
            Losers[Node] = L ^ ((L ^ W) & Swap);
            W ^= (W ^ L) & Swap;
            K = std::min(K, KL);
        }
        Losers[0] = W;
    }

private:
    std::vector<uint64_t> Keys;
    std::vector<uint32_t> Losers;
};

// The events of a track that the table is built from, each packed in 64 bits: the tick above
// (never negative), and below either a note's velocity and key or, with the top bit set, a
// tempo's microseconds per quarter. Collected per track first, so that the merge of many
// tracks moves one dense word per event instead of the whole events, note ends included.
constexpr uint64_t kTempoItem = uint64_t(1) << 31;

// One track's items, in file order and so in tick order.
struct TTrackItems {
    uint64_t* First = nullptr;
    uint64_t* Last = nullptr;
    int64_t Tempos = 0;
};

// The walk of a song's tracks takes a track's next event only when its tick comes up, so a
// track stops for good at the first event that lies below 0, before its predecessor, or
// beyond the end tick. Out.First has room for every event of the track.
void CollectItems(const TMidiTrack& Track, int32_t EndTick, TTrackItems& Out) {
    uint64_t* P = Out.First;
    int32_t Previous = 0;
    const int32_t Count = Track.EventCount();
    for (int32_t I = 0; I < Count; ++I) {
        const TMidiEvent& E = *Track.EventAt(I);
        const int32_t Tick = E.AbsoluteTicks;
        if (Tick < Previous || Tick > EndTick) break;
        Previous = Tick;
        const uint64_t At = uint64_t(uint32_t(Tick)) << 32;
        // Every event is written and only a note kept: whether an event is a note is as good as
        // random in a dense song, and a branch on it cost more than the rest of the walk.
        *P = At | uint32_t(E.Data2) << 8 | E.Data1;
        P += (uint32_t(uint8_t(E.Status - 0x90)) < 16u) & (E.NoteLength > 0);
        if (E.Status == 0xFF && E.Data1 == 0x51) {
            // A tempo that changes nothing is left out: it would not change a single time.
            if (const uint32_t T = TempoOf(E)) {
                *P++ = At | kTempoItem | T;
                ++Out.Tempos;
            }
        }
    }
    Out.Last = P;
}

// Every track's items, one after another in a block with room for every event of the song, of
// which only the pages filled cost memory. This block, the table's allocator and the faulting in
// of the table before the merge (bulk memory on huge pages, see midi/BulkMemory.h) together
// made the note table of million.mid 51 ms instead of 165 ms on the heap: about 15 % of its
// whole open of 710 ms (blackmidi_run, medians of 4 alternated runs on a busy machine).
class TSongItems {
public:
    TSongItems(const TMidiFile& MidiFile, int32_t EndTick, int64_t Events) {
        Block.Reserve(std::max<size_t>(size_t(Events) * sizeof(uint64_t), 1));
        uint64_t* Room = reinterpret_cast<uint64_t*>(Block.Data);
        Tracks.resize(size_t(MidiFile.NumberOfTracks()));
        for (size_t R = 0; R < Tracks.size(); ++R) {
            Tracks[R].First = Room;
            CollectItems(*MidiFile.TrackAt(int32_t(R)), EndTick, Tracks[R]);
            Room = Tracks[R].Last;
            Items += Room - Tracks[R].First;
            TempoCount += Tracks[R].Tempos;
        }
    }

    std::vector<TTrackItems> Tracks;
    int64_t Items = 0;
    int64_t TempoCount = 0;

private:
    TBulkBlock Block;
};

// Where a merge stands in one track's items.
struct TItemCursor {
    const uint64_t* At;
    const uint64_t* End;
};

// Writes merged items into the table: notes timed with the tempo as it stands at their tick,
// tempos applied in their place.
class TTimedWriter {
public:
    // Out has room for every note to be put.
    TTimedWriter(TTempoMap& Tempo, TNoteEntry* Out) : Tempo(Tempo), Out(Out) {}

    // The next item in merge order, of track R.
    void Put(uint64_t Item, int32_t Tick, uint32_t R) {
        if (Item & kTempoItem)
            Tempo.Apply(uint32_t(Item) & 0xFFFFFF, Tick);
        else
            *Out++ = {int32_t(Item & 0xFF), int32_t(Item >> 8 & 0xFF), Tempo.StartTime(Tick),
                      int32_t(R)};
    }

private:
    TTempoMap& Tempo;
    TNoteEntry* Out;
};

// The tracks' items merged by a tournament over each track's next item: a few comparisons
// per item, whatever the spread of the song's ticks. See MergeTimed.
template <class TOnTick>
void MergeByTournament(std::vector<TItemCursor>& Cursors, TTimedWriter& Writer, TOnTick& OnTick) {
    auto KeyOf = [&Cursors](uint32_t R) {
        const TItemCursor& C = Cursors[R];
        return C.At < C.End ? (*C.At & ~uint64_t(0xFFFFFFFF)) | R : TTrackTournament::kDone;
    };
    std::vector<uint64_t> First(Cursors.size());
    for (size_t R = 0; R < Cursors.size(); ++R) First[R] = KeyOf(uint32_t(R));
    TTrackTournament Pending(std::move(First));
    for (uint64_t Top; (Top = Pending.Top()) != TTrackTournament::kDone;) {
        const int32_t Tick = TTrackTournament::TickOf(Top);
        const uint32_t R = uint32_t(TTrackTournament::TrackOf(Top));
        OnTick(Tick);
        TItemCursor& C = Cursors[R];
        uint64_t Next;
        do {
            // Sixteen and more tracks interleave: the hardware alone fetches them too late.
            __builtin_prefetch(C.At + 16);
            Writer.Put(*C.At++, Tick, R);
            Next = KeyOf(R);
        } while (Next == Top);  // the same track at the same tick
        Pending.ReplaceTop(Next);
    }
}

// Merges into Out, room for exactly the notes the cursors hold, the tracks' items (cursor R is
// track R's) by (tick, track index), taking each track's items at one tick together in file
// order: the same order as advancing one tick at a time over every track, at a cost that
// follows the events rather than the length of the song. Notes are timed with the tempo as it
// stands at their tick, tempos applied in their place. OnTick(Tick) tells how far the merge has
// come, before the items at Tick. Out's pages are faulted in first (see TSongItems for what the
// bulk memory wins).
template <class TOnTick>
void MergeTimed(std::vector<TItemCursor>& Cursors, TTempoMap& Tempo, TNoteEntry* Out,
                size_t Notes, TOnTick&& OnTick) {
    AdviseBulk(Out, Notes * sizeof(TNoteEntry));
    TTimedWriter Writer(Tempo, Out);
    MergeByTournament(Cursors, Writer, OnTick);
}

// Builds the table of a song of several tracks from its items into Table, sized to its notes.
void MergeSong(const TSongItems& Song, TTempoMap& Tempo, TTickProgress& Progress,
               TNoteTable& Table) {
    const size_t Notes = size_t(Song.Items - Song.TempoCount);
    Table.resize(Notes);  // entries left to the merge, which fills every one
    std::vector<TItemCursor> Cursors;
    Cursors.reserve(Song.Tracks.size());
    for (const TTrackItems& T : Song.Tracks) Cursors.push_back({T.First, T.Last});
    MergeTimed(Cursors, Tempo, Table.data(), Notes, [&](int32_t Tick) { Progress.Reach(Tick); });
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
    TTempoMap Tempo(MidiFile, Division);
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
                Table.push_back({E.Data1, E.Data2, Tempo.StartTime(E.AbsoluteTicks), Lane});
                if (Lane >= LaneCount) LaneCount = uint8_t(Lane);
            } else if (const uint32_t T = TempoOf(E)) {
                Tempo.Apply(T, E.AbsoluteTicks);
            }
        }
        LaneCount = uint8_t(LaneCount + 2);
    } else {
        int64_t Events = 0;
        for (int32_t R = 0; R < TrackCount; ++R) Events += MidiFile.TrackAt(R)->EventCount();
        TTickProgress TickProgress(EndTick, Sink);
        const TSongItems Items(MidiFile, EndTick, Events);
        MergeSong(Items, Tempo, TickProgress, Table);
        TickProgress.Reach(EndTick);
        if (TrackCount > 1) LaneCount = uint8_t(TrackCount % 256);
    }

    const int32_t Count = int32_t(Table.size());
    Song.NoteTable.swap(Table);
    Song.LastNote = Count - 1;
    Song.LaneCount = LaneCount;
}
