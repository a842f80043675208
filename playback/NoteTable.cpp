#include "playback/NoteTable.h"

#include <climits>
#include <cmath>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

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

    int32_t StartTime(int32_t Tick) const {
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
    }

private:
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

// How many events of a track the tick-by-tick walk reaches: it takes a track's next event
// only when that event's tick equals the walk's tick, so the track stops for good at the
// first event that lies below 0, before its predecessor, or beyond the end tick.
int32_t ReachableEvents(const TMidiTrack& Track, int32_t EndTick) {
    const int32_t Count = Track.EventCount();
    int32_t Previous = 0;
    for (int32_t I = 0; I < Count; ++I) {
        const int32_t Tick = Track.EventAt(I)->AbsoluteTicks;
        if (Tick < Previous || Tick > EndTick) return I;
        Previous = Tick;
    }
    return Count;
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
    const int32_t Q = MidiFile.TicksPerQuarter();
    if (Q <= 0)
        throw ENoteTableError("Cannot time the notes: the file has 0 ticks per quarter note");

    const int32_t TrackCount = MidiFile.NumberOfTracks();
    TTempoMap Tempo(MidiFile, Q);
    TProgressSink Sink(Progress);
    int32_t Count = 0;
    uint8_t LaneCount = 0;

    if (TrackCount == 1) {
        const TMidiTrack& Track = *MidiFile.TrackAt(0);
        const int32_t Events = Track.EventCount();
        int32_t Notes = 0;
        for (int32_t U = 0; U < Events; ++U) Notes += IsNote(*Track.EventAt(U));
        Song.NoteTable.resize(size_t(Notes));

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
                Song.NoteTable[size_t(Count++)] = {E.Data1, E.Data2,
                                                   Tempo.StartTime(E.AbsoluteTicks), Lane};
                if (Lane >= LaneCount) LaneCount = uint8_t(Lane);
            } else if (IsTempo(E)) {
                Tempo.Apply(E, E.AbsoluteTicks);
            }
        }
        LaneCount = uint8_t(LaneCount + 2);
    } else {
        // Merge the tracks by (tick, track index), taking each track's events at one tick
        // together in file order: the same order as advancing one tick at a time over every
        // track, at a cost that follows the events rather than the length of the song.
        std::vector<int32_t> Reachable(size_t(TrackCount), 0);
        std::vector<int32_t> Cursor(size_t(TrackCount), 0);
        using TNext = std::pair<int32_t, int32_t>;  // tick of a track's next event, track
        std::vector<TNext> Storage;
        Storage.reserve(size_t(TrackCount));
        std::priority_queue<TNext, std::vector<TNext>, std::greater<TNext>> Pending(
            std::greater<TNext>(), std::move(Storage));

        int32_t Notes = 0;
        for (int32_t R = 0; R < TrackCount; ++R) {
            const TMidiTrack& Track = *MidiFile.TrackAt(R);
            const int32_t N = ReachableEvents(Track, EndTick);
            Reachable[size_t(R)] = N;
            for (int32_t I = 0; I < N; ++I) Notes += IsNote(*Track.EventAt(I));
            if (N > 0) Pending.push({Track.EventAt(0)->AbsoluteTicks, R});
        }
        Song.NoteTable.resize(size_t(Notes));

        TTickProgress TickProgress(EndTick, Sink);
        while (!Pending.empty()) {
            const auto [Tick, R] = Pending.top();
            Pending.pop();
            TickProgress.Reach(Tick);
            const TMidiTrack& Track = *MidiFile.TrackAt(R);
            int32_t& I = Cursor[size_t(R)];
            const int32_t N = Reachable[size_t(R)];
            for (; I < N; ++I) {
                const TMidiEvent& E = *Track.EventAt(I);
                if (E.AbsoluteTicks != Tick) break;
                if (IsNote(E))
                    Song.NoteTable[size_t(Count++)] = {E.Data1, E.Data2, Tempo.StartTime(Tick), R};
                else if (IsTempo(E))
                    Tempo.Apply(E, Tick);
            }
            if (I < N) Pending.push({Track.EventAt(I)->AbsoluteTicks, R});
        }
        TickProgress.Reach(EndTick);
        if (TrackCount > 1) LaneCount = uint8_t(TrackCount % 256);
    }

    Song.LastNote = Count - 1;
    Song.LaneCount = LaneCount;
}
