#include "playback/NoteTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "midi/BulkMemory.h"
#include "midi/MidiFile.h"

namespace {

bool IsNote(const TMidiEvent& E) {
    return E.Status >= 0x90 && E.Status <= 0x9F && E.NoteLength > 0;
}

bool IsTempo(const TMidiEvent& E) {
    return E.Status == 0xFF && E.Data1 == 0x51;
}

// Round to nearest, ties to even. llrint is one instruction where nearbyint saves and
// restores the floating-point environment, which showed in the build time of large songs.
long double RoundHalfEven(long double X) {
    if (std::fabs(X) < 0x1p62L) return static_cast<long double>(std::llrint(X));
    return std::nearbyint(X);
}

// Turns ticks into song time with the exact tempo. Every operation is one long double step
// in the order given, so that times at exact halves round the same way on every build.
class TTempoMap {
public:
    TTempoMap(TMidiFile& MidiFile, int32_t TicksPerQuarter) : File(MidiFile), Q(TicksPerQuarter) {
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

public:
    void Apply(const TMidiEvent& E, int32_t Tick) {
        if (E.Text.size() < 3) return;
        const uint32_t T = uint32_t(uint8_t(E.Text[0])) << 16 | uint32_t(uint8_t(E.Text[1])) << 8 |
                           uint32_t(uint8_t(E.Text[2]));
        if (T == 0) return;
        // The offset is a whole number of ms, kept in long double so that no file can overflow it.
        OffsetMs = OffsetMs + RoundHalfEven(Ticks(Tick) / BQ * 60000);
        File.SetBpm(static_cast<int32_t>(60000000u / T));
        SetTempo(T);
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
    void SetTempo(uint32_t UsPerQuarter) {
        const long double B = 60000000.0L / static_cast<long double>(UsPerQuarter);
        BQ = B * static_cast<long double>(Q);
    }

    TMidiFile& File;
    const int32_t Q;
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

// One track's walk through its reachable note and tempo events. The walk takes a track's next
// event only when its tick comes up, so a track stops for good at the first event that lies
// below 0, before its predecessor, or beyond the end tick.
struct TTrackWalk {
    const TMidiTrack* Track;
    int32_t Count;      // the walk ends before this event
    int32_t Index = 0;  // the event the walk stands on
    int32_t Previous = 0;
    bool Stopped = false;  // by an event out of order, not by reaching Count

    // Moves to the first note or tempo event from Index on; the key of track R at its tick,
    // or kDone when the track has stopped.
    uint64_t Seek(int32_t EndTick, int32_t R) {
        for (; Index < Count; ++Index) {
            const TMidiEvent& E = *Track->EventAt(Index);
            // Sixteen and more walks interleave: the hardware alone fetches them too late.
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(&E) +
                                                             24 * sizeof(TMidiEvent)));
            const int32_t Tick = E.AbsoluteTicks;
            if (Tick < Previous || Tick > EndTick) {
                Stopped = true;
                break;
            }
            Previous = Tick;
            if (IsNote(E) || IsTempo(E)) return TTrackTournament::Key(Tick, R);
        }
        Index = Count;
        return TTrackTournament::kDone;
    }
};

// Room for a large array before it is filled, on huge pages where the kernel allows: page
// faults were a large part of a big song's build.
template <class T>
void ReserveBulkVector(std::vector<T>& V, int64_t Count) {
    V.reserve(size_t(Count));
    AdviseBulk(V.data(), V.capacity() * sizeof(T));
}

// Merges the walks (walk R is track R's) by (tick, track index), taking each track's events
// at one tick together in file order: the same order as advancing one tick at a time over
// every track, at a cost that follows the events rather than the length of the song.
// OnTick(Tick) comes before the events of each tick, OnEvent(E, Tick, R) for each event.
template <class TOnEvent, class TOnTick>
void MergeWalks(std::vector<TTrackWalk>& Walks, int32_t EndTick, TOnEvent&& OnEvent,
                TOnTick&& OnTick) {
    std::vector<uint64_t> First(Walks.size());
    for (size_t R = 0; R < Walks.size(); ++R) First[R] = Walks[R].Seek(EndTick, int32_t(R));
    TTrackTournament Pending(std::move(First));
    for (uint64_t Top; (Top = Pending.Top()) != TTrackTournament::kDone;) {
        const int32_t Tick = TTrackTournament::TickOf(Top);
        const int32_t R = TTrackTournament::TrackOf(Top);
        OnTick(Tick);
        TTrackWalk& W = Walks[size_t(R)];
        uint64_t Next;
        do {
            OnEvent(*W.Track->EventAt(W.Index), Tick, R);
            ++W.Index;
            Next = W.Seek(EndTick, R);
        } while (Next == Top);  // the same track at the same tick
        Pending.ReplaceTop(Next);
    }
}

// Merges the walks into the table: notes timed with the tempo as it stands at their tick,
// tempo events applied in their place, the progress reached before each tick.
void MergeTimed(std::vector<TTrackWalk>& Walks, int32_t EndTick, TTempoMap& Tempo,
                TTickProgress& Progress, std::vector<TNoteEntry>& Table) {
    MergeWalks(
        Walks, EndTick,
        [&](const TMidiEvent& E, int32_t Tick, int32_t R) {
            if (IsNote(E))
                Table.push_back({E.Data1, E.Data2, Tempo.StartTime(Tick), R});
            else
                Tempo.Apply(E, Tick);
        },
        [&](int32_t Tick) { Progress.Reach(Tick); });
}

bool AnyStopped(const std::vector<TTrackWalk>& Walks) {
    return std::any_of(Walks.begin(), Walks.end(), [](const TTrackWalk& W) { return W.Stopped; });
}

// The later part of a song split at a tick, merged on a thread of its own. Its notes keep
// their tick in StartTime, and each tempo event the number of notes before it: times can
// only be given once the tempo in force at the split is known.
struct TLaterPart {
    struct TTempoAt {
        size_t Note;
        const TMidiEvent* Event;
        int32_t Tick;
    };
    std::vector<TTrackWalk> Walks;
    int64_t Events = 0;
    std::vector<TNoteEntry> Notes;
    std::vector<TTempoAt> Tempos;
    std::exception_ptr Error;
    std::atomic<int32_t> Reached{INT32_MIN};  // a tick it has merged up to, for the progress
    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;

    void Merge(int32_t EndTick) {
        try {
            ReserveBulkVector(Notes, Events / 2 + 1);
            uint32_t Ticks = 0;
            MergeWalks(
                Walks, EndTick,
                [&](const TMidiEvent& E, int32_t Tick, int32_t R) {
                    if (IsNote(E))
                        Notes.push_back({E.Data1, E.Data2, Tick, R});
                    else
                        Tempos.push_back({Notes.size(), &E, Tick});
                },
                [&](int32_t Tick) {
                    if (++Ticks % 1024 == 0) Reached.store(Tick, std::memory_order_relaxed);
                });
        } catch (...) {
            Error = std::current_exception();
        }
        std::lock_guard<std::mutex> Hold(Lock);
        Done = true;
        Finished.notify_one();
    }
};

// Builds the table of a song of several tracks on two threads, split at a tick: this thread
// merges the earlier part and shows the progress, while another merges the later part, whose
// notes are timed as they are appended. False, with nothing shown or timed, when one part
// would be empty. False after the merge too when some track stopped early at an event out of
// order, since the later part was merged as if every track ran to its end: the caller then
// builds the whole table on one thread.
bool BuildSplit(TMidiFile& MidiFile, int32_t EndTick, int64_t Events, TTempoMap& Tempo,
                TTickProgress& Progress, std::vector<TNoteEntry>& Table) {
    const int32_t TrackCount = MidiFile.NumberOfTracks();
    // The weighted median of the tracks' middle events: it halves the events of a song whose
    // tracks run through its whole length, which is how songs of many events come.
    std::vector<std::pair<int32_t, int64_t>> Middles;
    for (int32_t R = 0; R < TrackCount; ++R) {
        const TMidiTrack& Track = *MidiFile.TrackAt(R);
        const int32_t Count = Track.EventCount();
        if (Count > 0) Middles.push_back({Track.EventAt(Count / 2)->AbsoluteTicks, Count});
    }
    std::sort(Middles.begin(), Middles.end());
    int32_t Split = 0;
    int64_t Sum = 0;
    for (const auto& [Tick, Count] : Middles) {
        Sum += Count;
        if (2 * Sum >= Events) {
            Split = Tick;
            break;
        }
    }

    auto Later = std::make_unique<TLaterPart>();
    std::vector<TTrackWalk> Walks;
    Walks.reserve(size_t(TrackCount));
    Later->Walks.reserve(size_t(TrackCount));
    int64_t EarlierEvents = 0;
    for (int32_t R = 0; R < TrackCount; ++R) {
        const TMidiTrack* Track = MidiFile.TrackAt(R);
        const int32_t Count = Track->EventCount();
        // The track's first event at or after the split, if its ticks never fall; if they do,
        // a walk stops at that event and the split is given up.
        int32_t Lo = 0, Hi = Count;
        while (Lo < Hi) {
            const int32_t Mid = Lo + (Hi - Lo) / 2;
            if (Track->EventAt(Mid)->AbsoluteTicks < Split)
                Lo = Mid + 1;
            else
                Hi = Mid;
        }
        Walks.push_back({Track, Lo});
        TTrackWalk Rest{Track, Count, Lo};
        Rest.Previous = Lo > 0 ? Track->EventAt(Lo - 1)->AbsoluteTicks : 0;
        Later->Walks.push_back(Rest);
        EarlierEvents += Lo;
    }
    Later->Events = Events - EarlierEvents;
    if (EarlierEvents == 0 || Later->Events == 0) return false;

    std::thread Worker;
    try {
        Worker = std::thread([&Part = *Later, EndTick] { Part.Merge(EndTick); });
    } catch (const std::system_error&) {
        return false;  // no thread to be had: one is enough
    }
    // Joined on every way out, an exception from this thread's part included.
    struct TJoin {
        std::thread& Thread;
        ~TJoin() {
            if (Thread.joinable()) Thread.join();
        }
    } Join{Worker};

    ReserveBulkVector(Table, Events / 2 + 1);
    MergeTimed(Walks, EndTick, Tempo, Progress, Table);
    {
        // The later part's progress, while it is still merging.
        std::unique_lock<std::mutex> Hold(Later->Lock);
        while (!Later->Done) {
            Later->Finished.wait_for(Hold, std::chrono::milliseconds(20));
            Hold.unlock();
            Progress.Reach(Later->Reached.load(std::memory_order_relaxed));
            Hold.lock();
        }
    }
    Worker.join();
    if (Later->Error) std::rethrow_exception(Later->Error);
    if (AnyStopped(Walks) || AnyStopped(Later->Walks)) return false;

    // Timed in table order, now that the tempo in force at the split is known.
    const std::vector<TLaterPart::TTempoAt>& Tempos = Later->Tempos;
    size_t NextTempo = 0;
    auto ApplyTemposBefore = [&](size_t Note) {
        for (; NextTempo < Tempos.size() && Tempos[NextTempo].Note <= Note; ++NextTempo)
            Tempo.Apply(*Tempos[NextTempo].Event, Tempos[NextTempo].Tick);
    };
    for (size_t I = 0; I < Later->Notes.size(); ++I) {
        ApplyTemposBefore(I);
        TNoteEntry N = Later->Notes[I];
        N.StartTime = Tempo.StartTime(N.StartTime);
        Table.push_back(N);
    }
    ApplyTemposBefore(Later->Notes.size());
    return true;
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
                    const TBuildProgress& Progress, const TNoteTableOptions& Options) {
    const int32_t Q = MidiFile.TicksPerQuarter();
    if (Q <= 0)
        throw ENoteTableError("Cannot time the notes: the file has 0 ticks per quarter note");

    const int32_t TrackCount = MidiFile.NumberOfTracks();
    TTempoMap Tempo(MidiFile, Q);
    TProgressSink Sink(Progress);
    uint8_t LaneCount = 0;

    // Built aside and swapped in at the end, so that a failed build leaves the song as it was.
    std::vector<TNoteEntry> Table;

    if (TrackCount == 1) {
        const TMidiTrack& Track = *MidiFile.TrackAt(0);
        const int32_t Events = Track.EventCount();
        // Notes come in pairs of events in any sound file, so half the events suffice unless a
        // file plays tricks (then the table grows).
        ReserveBulkVector(Table, Events / 2 + 1);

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
            } else if (IsTempo(E)) {
                Tempo.Apply(E, E.AbsoluteTicks);
            }
        }
        LaneCount = uint8_t(LaneCount + 2);
    } else {
        int64_t Events = 0;
        for (int32_t R = 0; R < TrackCount; ++R) Events += MidiFile.TrackAt(R)->EventCount();
        TTickProgress TickProgress(EndTick, Sink);
        const bool Split = TrackCount > 1 && Events >= Options.SplitAbove &&
                           BuildSplit(MidiFile, EndTick, Events, Tempo, TickProgress, Table);
        if (!Split) {
            // On this thread alone; after a split given up, again from the start with a fresh
            // tempo (the progress already shown is not shown again).
            TTempoMap Whole(MidiFile, Q);
            Table.clear();
            if (Table.capacity() == 0) ReserveBulkVector(Table, Events / 2 + 1);
            std::vector<TTrackWalk> Walks;
            Walks.reserve(size_t(TrackCount));
            for (int32_t R = 0; R < TrackCount; ++R)
                Walks.push_back({MidiFile.TrackAt(R), MidiFile.TrackAt(R)->EventCount()});
            MergeTimed(Walks, EndTick, Whole, TickProgress, Table);
        }
        TickProgress.Reach(EndTick);
        if (TrackCount > 1) LaneCount = uint8_t(TrackCount % 256);
    }

    const int32_t Count = int32_t(Table.size());
    Song.NoteTable.swap(Table);
    Song.LastNote = Count - 1;
    Song.LaneCount = LaneCount;
}
