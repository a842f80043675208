/*
 * Turns a song's tracks into one time-ordered list of channel messages, and works out the messages
 * that bring a synthesizer to the state of a given point in it. BuildEventSchedule builds the
 * tempo map first, scans the tracks once for size, length and order, then fills the list by a
 * merge, or by a sort where a track's ticks go back. A seek runs the other two public functions in
 * turn: ChannelStateBefore folds the list's start into one state per channel, and RestoreMessages
 * turns that into messages. They share the convention that -1 means unset.
 */
#include "playback/EventSchedule.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <tuple>

#include "midi/MidiFile.h"
#include "midi/Tempo.h"

namespace {

struct TTempoEvent {
    int32_t Tick;
    int32_t Track;
    int32_t Index;
    uint32_t UsPerQuarter;
};

// A minute is 60000 ms. With 480 ticks per quarter at 500000 us there are 57600 ticks per minute,
// so a tick lasts about 1.0417 ms; the time code division -25x40 gives 60000 ticks and 1 ms.
// UsPerQuarter must not be 0 for ticks per quarter.
long double MsPerTick(uint32_t UsPerQuarter, TTimeDivision Division) {
    return 60000.0L / Division.TicksPerMinute(UsPerQuarter);
}

}  // namespace

TTempoMap::TTempoMap(const TMidiFile& File) {
    const TTimeDivision Division = File.Division();
    // This first segment lets TimeMs and Segments.back() work from here on; a tempo event on tick
    // 0 replaces its rate below.
    Segments.push_back({0, 0.0L, MsPerTick(500000, Division)});
    // Time code runs in real time: tempo events change nothing.
    if (Division.IsTimeCode()) return;
    std::vector<TTempoEvent> Tempos;
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        const TMidiTrack* Track = File.TrackAt(R);
        for (int32_t I = 0; I < Track->EventCount(); ++I) {
            const TMidiEvent& E = *Track->EventAt(I);
            // A result of 0 skips the event, which also keeps a zero tempo out of the division in
            // TicksPerMinute.
            if (uint32_t T = TempoOf(E)) Tempos.push_back({E.AbsoluteTicks, R, I, T});
        }
    }
    std::sort(Tempos.begin(), Tempos.end(), [](const TTempoEvent& A, const TTempoEvent& B) {
        return std::tie(A.Tick, A.Track, A.Index) < std::tie(B.Tick, B.Track, B.Index);
    });

    for (const TTempoEvent& T : Tempos) {
        const TSegment& Last = Segments.back();
        // The start is timed with the segments built so far, hence the sort above. At 480 ticks
        // per quarter, a tempo of 250000 on tick 960 starts at 1000 ms, and tick 1440 then falls
        // at 1250 ms. Last refers into the vector, so it must not be read after the push_back.
        const long double Start = TimeMs(T.Tick);
        const long double Rate = MsPerTick(T.UsPerQuarter, Division);
        // Of several tempo events on one tick, the last in playing order holds.
        if (T.Tick == Last.Tick)
            Segments.back().MsPerTick = Rate;
        else
            Segments.push_back({T.Tick, Start, Rate});
    }
}

long double TTempoMap::TimeMs(int32_t Tick) const {
    // Segments are few and sorted; find the last one starting at or before Tick.
    auto It = std::upper_bound(Segments.begin(), Segments.end(), Tick,
                               [](int32_t T, const TSegment& S) { return T < S.Tick; });
    // A tick before the first segment is counted back from it at its rate, so its time is
    // negative.
    const TSegment& S = It == Segments.begin() ? Segments.front() : *(It - 1);
    // Widened first, since the difference of two 32-bit ticks can overflow 32 bits.
    const long double Ticks = static_cast<long double>(int64_t(Tick) - int64_t(S.Tick));
    return S.StartMs + Ticks * S.MsPerTick;
}

namespace {

bool IsChannelMessage(const TMidiEvent& E) {
    return E.Status >= 0x80 && E.Status <= 0xEF;
}

TScheduledEvent Scheduled(const TMidiEvent& E, long double TimeMs) {
    return {static_cast<double>(TimeMs), E.Status, E.Data1, E.Data2};
}

// Tracks whose ticks never go back: merged k ways, without a key per event.
void MergeSortedTracks(const TMidiFile& File, const TTempoMap& Tempo,
                       std::vector<TScheduledEvent>& Out) {
    // A track's next channel message; the key orders by tick, then track.
    struct TCursor {
        uint64_t Key;
        int32_t Track, Index;
        // std::greater turns the standard max-heap into one with the smallest key on top. Each
        // track has at most one cursor in the heap, so keys never tie.
        bool operator>(const TCursor& O) const { return Key > O.Key; }
    };
    auto KeyOf = [](int32_t Tick, int32_t Track) {
        // Flipping the sign bit makes unsigned order match signed order: tick -1 becomes
        // 0x7FFFFFFF, just below tick 0 at 0x80000000.
        return uint64_t(uint32_t(Tick) ^ 0x80000000u) << 32 | uint32_t(Track);
    };
    auto NextChannelMessage = [](const TMidiTrack& Track, int32_t From) {
        while (From < Track.EventCount() && !IsChannelMessage(*Track.EventAt(From))) ++From;
        return From;
    };
    std::vector<TCursor> Heap;
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        const TMidiTrack& Track = *File.TrackAt(R);
        const int32_t I = NextChannelMessage(Track, 0);
        if (I < Track.EventCount())
            Heap.push_back({KeyOf(Track.EventAt(I)->AbsoluteTicks, R), R, I});
    }
    std::make_heap(Heap.begin(), Heap.end(), std::greater<>());
    while (!Heap.empty()) {
        std::pop_heap(Heap.begin(), Heap.end(), std::greater<>());
        // pop_heap has only moved the smallest cursor to the back. It is overwritten there and
        // pushed again, or dropped once its track has no more channel messages.
        TCursor& C = Heap.back();
        const TMidiTrack& Track = *File.TrackAt(C.Track);
        const int32_t Tick = Track.EventAt(C.Index)->AbsoluteTicks;
        const long double Ms = Tempo.TimeMs(Tick);
        // Every track before this one is past Tick, every later one waits for it: this
        // track's run at Tick goes out whole.
        int32_t I = C.Index;
        for (; I < Track.EventCount(); I = NextChannelMessage(Track, I + 1)) {
            const TMidiEvent& E = *Track.EventAt(I);
            if (E.AbsoluteTicks != Tick) break;
            Out.push_back(Scheduled(E, Ms));
        }
        if (I < Track.EventCount()) {
            C = {KeyOf(Track.EventAt(I)->AbsoluteTicks, C.Track), C.Track, I};
            std::push_heap(Heap.begin(), Heap.end(), std::greater<>());
        } else {
            Heap.pop_back();
        }
    }
}

// Any track order: a stable sort of every message's place keeps file order within a track.
void SortAllMessages(const TMidiFile& File, const TTempoMap& Tempo,
                     std::vector<TScheduledEvent>& Out) {
    struct TKey {
        int32_t Tick, Track, Index;
    };
    std::vector<TKey> Keys;
    // The caller has reserved Out for the exact number of channel messages, so its capacity sizes
    // the keys too.
    Keys.reserve(Out.capacity());
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        const TMidiTrack* Track = File.TrackAt(R);
        for (int32_t I = 0; I < Track->EventCount(); ++I) {
            const TMidiEvent& E = *Track->EventAt(I);
            if (IsChannelMessage(E)) Keys.push_back({E.AbsoluteTicks, R, I});
        }
    }
    // Index is left out of the comparison: keys were collected in file order, and stability keeps
    // that order on equal tick and track.
    std::stable_sort(Keys.begin(), Keys.end(), [](const TKey& A, const TKey& B) {
        return std::tie(A.Tick, A.Track) < std::tie(B.Tick, B.Track);
    });
    for (const TKey& K : Keys)
        Out.push_back(Scheduled(*File.TrackAt(K.Track)->EventAt(K.Index), Tempo.TimeMs(K.Tick)));
}

}  // namespace

TEventSchedule BuildEventSchedule(const TMidiFile& File) {
    const TTempoMap Tempo(File);
    size_t Count = 0;
    int32_t EndTick = 0;
    bool AnyEvent = false;
    bool InOrder = true;  // every track's channel messages by tick
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        const TMidiTrack* Track = File.TrackAt(R);
        int32_t Previous = INT32_MIN;
        for (int32_t I = 0; I < Track->EventCount(); ++I) {
            const TMidiEvent& E = *Track->EventAt(I);
            // The first event sets EndTick even when its tick is negative.
            if (!AnyEvent || E.AbsoluteTicks > EndTick) EndTick = E.AbsoluteTicks;
            AnyEvent = true;
            if (!IsChannelMessage(E)) continue;
            ++Count;
            // Only channel messages count here, because the merge steps over other events and
            // their order cannot upset it.
            if (E.AbsoluteTicks < Previous) InOrder = false;
            Previous = E.AbsoluteTicks;
        }
    }

    TEventSchedule Schedule;
    Schedule.Events.reserve(Count);
    if (InOrder)
        MergeSortedTracks(File, Tempo, Schedule.Events);
    else
        SortAllMessages(File, Tempo, Schedule.Events);
    Schedule.EndMs = AnyEvent ? std::max(0.0L, Tempo.TimeMs(EndTick)) : 0.0L;
    return Schedule;
}

TChannelSnapshot ChannelStateBefore(const std::vector<TScheduledEvent>& Events, size_t End) {
    TChannelSnapshot State;
    End = std::min(End, Events.size());
    for (size_t I = 0; I < End; ++I) {
        const TScheduledEvent& E = Events[I];
        TChannelState& C = State[E.Status & 0x0F];
        switch (E.Status & 0xF0) {
            case 0xB0:
                // Must be tested before the range below, which leaves out 120 and up.
                if (E.Data1 == 121) {
                    // Reset all controllers: what it resets goes back to the default; volume,
                    // pan, bank and effect depths stay.
                    for (int N : {1, 11, 64, 65, 66, 67, 98, 99, 100, 101}) C.Controller[N] = -1;
                    C.PitchBend = -1;
                    C.Pressure = -1;
                } else if (E.Data1 < 120) {
                    C.Controller[E.Data1] = E.Data2 & 0x7F;
                }
                // 120 and 122-127 switch sounds or modes, which a seek does not carry over.
                break;
            case 0xC0:
                C.Program = E.Data1 & 0x7F;
                break;
            case 0xD0:
                C.Pressure = E.Data1 & 0x7F;
                break;
            case 0xE0:
                // Two 7-bit halves, low one first: data bytes 0 and 64 give 64 x 128 = 8192, the
                // centre.
                C.PitchBend = (E.Data1 & 0x7F) | (E.Data2 & 0x7F) << 7;
                break;
            default:
                break;
        }
    }
    return State;
}

std::vector<TScheduledEvent> RestoreMessages(const TChannelSnapshot& State) {
    std::vector<TScheduledEvent> Out;
    for (int Channel = 0; Channel < 16; ++Channel) {
        const TChannelState& C = State[size_t(Channel)];
        auto Put = [&](int Kind, int Data1, int Data2) {
            Out.push_back({0, uint8_t(Kind | Channel), uint8_t(Data1), uint8_t(Data2)});
        };
        auto Cc = [&](int N) {
            // A stored 0 is a value the song has set and is sent; only -1 is skipped.
            if (C.Controller[size_t(N)] >= 0) Put(0xB0, N, C.Controller[size_t(N)]);
        };
        // Increments (96, 97) are relative and cannot be replayed as a value.
        for (int N = 0; N < 120; ++N)
            if (N != 6 && N != 38 && N != 96 && N != 97) Cc(N);
        // Data entry writes to the parameter that controllers 98 to 101 have selected, so it has
        // to wait until the loop has sent those.
        Cc(6);
        Cc(38);
        // A program change picks from the bank selected by then; controllers 0 and 32 went out in
        // the loop.
        if (C.Program >= 0) Put(0xC0, C.Program, 0);
        if (C.PitchBend >= 0) Put(0xE0, C.PitchBend & 0x7F, C.PitchBend >> 7);
        if (C.Pressure >= 0) Put(0xD0, C.Pressure, 0);
    }
    return Out;
}
