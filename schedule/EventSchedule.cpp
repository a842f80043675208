#include "schedule/EventSchedule.h"

#include <algorithm>
#include <climits>

#include "midi/MidiFile.h"
#include "midi/Tempo.h"
#include "midi/TempoMap.h"
#include "midi/TrackMerge.h"
#include "timeline/NoteTable.h"

namespace {

bool IsChannelMessage(const TMidiEvent& E) {
    return E.Status >= 0x80 && E.Status <= 0xEF;
}

bool IsNoteOff(const TMidiEvent& E) {
    return (E.Status & 0xF0) == 0x80 || ((E.Status & 0xF0) == 0x90 && E.Data2 == 0);
}

// What the schedule needs of one track: its channel messages and tempos as items in tick
// order, and the tick of its last event of any kind.
struct TTrackCollector {
    // Songs of several tracks are played as the note table pictures them: a track stops at
    // its first event that lies below 0, before its predecessor or beyond CutAfter. A song of
    // one track plays every event, sorted by tick.
    bool CutTracks = false;
    int32_t CutAfter = 0;
    int32_t EndTick = 0;
    bool AnyEvent = false;
    int64_t Tempos = 0;

    uint64_t* operator()(const TMidiTrack& Track, uint64_t* Room) {
        uint64_t* P = Room;
        bool InOrder = true;
        int32_t Previous = INT32_MIN;
        bool Cut = false;
        int32_t Reached = 0;  // the tick the track had come to before a cut
        for (int32_t I = 0; I < Track.EventCount(); ++I) {
            const TMidiEvent& E = *Track.EventAt(I);
            int32_t Tick = E.AbsoluteTicks;
            // The length counts every event, those after a cut too.
            if (!AnyEvent || Tick > EndTick) EndTick = Tick;
            AnyEvent = true;
            if (CutTracks && !Cut) {
                Cut = Tick < Reached || Tick > CutAfter;
                if (!Cut) Reached = Tick;
            }
            if (Cut) {
                // After the cut only note-offs, none before the tick the track had come to:
                // the notes sounding there end as the file ends them.
                if (!IsNoteOff(E)) continue;
                Tick = std::max(Tick, Reached);
            }
            // A channel message's item carries its status and data bytes.
            if (IsChannelMessage(E)) {
                *P++ = TrackItem(Tick, uint32_t(E.Status) << 16 | uint32_t(E.Data1) << 8 | E.Data2);
            } else if (const uint32_t T = TempoOf(E)) {
                *P++ = TempoItem(Tick, T);
                ++Tempos;
            } else {
                continue;
            }
            InOrder = InOrder && Tick >= Previous;
            Previous = Tick;
        }
        // Negative deltas can send a single track's ticks back (and a cut track's note-offs
        // come in file order): a stable sort by tick keeps file order within each tick.
        if (!InOrder)
            std::stable_sort(Room, P, [](uint64_t A, uint64_t B) { return A >> 32 < B >> 32; });
        return P;
    }
};

}  // namespace

TSampleClock::TSampleClock(const TTempoMap& Tempo, int32_t SampleRate) : Rate(SampleRate) {
    Follow(Tempo);
}

void TSampleClock::Follow(const TTempoMap& Tempo) {
    Offset = double(Tempo.OffsetMs() * Rate / 1000);
    PerTick = double(60000.0L * Rate / 1000 / Tempo.TicksPerMinute());
    TempoTick = Tempo.TempoTick();
}

TEventSchedule BuildEventSchedule(const TMidiFile& File, int32_t SampleRate) {
    TTrackCollector Collector;
    Collector.CutTracks = File.NumberOfTracks() > 1;
    Collector.CutAfter = SongEndTick(File);
    const TSongItems Items(File, [&Collector](const TMidiTrack& Track, uint64_t* Room) {
        return Collector(Track, Room);
    });

    TEventSchedule Schedule;
    Schedule.SampleRate = SampleRate;
    Schedule.Events.resize(size_t(Items.Count() - Collector.Tempos));
    TScheduledEvent* Out = Schedule.Events.data();
    // The tempo walks along with the merge; each run of one track at one tick is timed once.
    TTempoMap Tempo(File.Division());
    TSampleClock Clock(Tempo, SampleRate);
    MergeTracks(
        Items.Tracks(), [&](int32_t Tick, int32_t, const uint64_t* I, const uint64_t* Last) {
            const int64_t Sample = Clock.SampleAt(Tick);
            for (; I < Last; ++I) {
                const uint32_t Item = ItemPayload(*I);
                if (const uint32_t UsPerQuarter = ItemTempo(Item)) {
                    Tempo.Apply(UsPerQuarter, Tick);
                    Clock.Follow(Tempo);
                } else {
                    *Out++ = {Sample, uint8_t(Item >> 16), uint8_t(Item >> 8), uint8_t(Item)};
                }
            }
        });
    // Every tempo is applied by now, and none lies past the last event.
    if (Collector.AnyEvent) {
        Schedule.EndMs = std::max(0.0L, Tempo.TimeMs(Collector.EndTick));
        Schedule.EndSample = std::max<int64_t>(0, Clock.SampleAt(Collector.EndTick));
    }
    return Schedule;
}

std::vector<uint16_t> ScheduleLanes(const TMidiFile& File) {
    TTrackCollector Collector;
    const TSongItems Items(File, [&Collector](const TMidiTrack& Track, uint64_t* Room) {
        return Collector(Track, Room);
    });
    std::vector<uint16_t> Lanes;
    Lanes.reserve(size_t(Items.Count() - Collector.Tempos));
    const bool ByChannel = File.NumberOfTracks() == 1;
    MergeTracks(
        Items.Tracks(), [&](int32_t, int32_t Track, const uint64_t* I, const uint64_t* Last) {
            for (; I < Last; ++I) {
                const uint32_t Item = ItemPayload(*I);
                if (ItemTempo(Item)) continue;
                Lanes.push_back(ByChannel ? uint16_t(((Item >> 16) & 0x0F) + 1) : uint16_t(Track));
            }
        });
    return Lanes;
}

TChannelSnapshot ChannelStateBefore(std::span<const TScheduledEvent> Events, size_t End) {
    TChannelSnapshot State;
    End = std::min(End, Events.size());
    for (size_t I = 0; I < End; ++I) {
        const TScheduledEvent& E = Events[I];
        TChannelState& C = State[E.Status & 0x0F];
        switch (E.Status & 0xF0) {
            case 0xB0:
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
            if (C.Controller[size_t(N)] >= 0) Put(0xB0, N, C.Controller[size_t(N)]);
        };
        // Increments (96, 97) are relative and cannot be replayed as a value.
        for (int N = 0; N < 120; ++N)
            if (N != 6 && N != 38 && N != 96 && N != 97) Cc(N);
        Cc(6);
        Cc(38);
        if (C.Program >= 0) Put(0xC0, C.Program, 0);
        if (C.PitchBend >= 0) Put(0xE0, C.PitchBend & 0x7F, C.PitchBend >> 7);
        if (C.Pressure >= 0) Put(0xD0, C.Pressure, 0);
    }
    return Out;
}

namespace {

int16_t DefaultController(int N) {
    switch (N) {
        case 7: return 100;                     // volume
        case 8: case 10: return 64;             // balance, pan
        case 11: return 127;                    // expression
        case 98: case 99: case 100: case 101:   // no parameter number selected
            return 127;
        default: return 0;
    }
}

}  // namespace

std::vector<TScheduledEvent> LoopSeamMessages(const TChannelSnapshot& At,
                                              const TChannelSnapshot& To) {
    TChannelSnapshot Target = To;
    std::vector<TScheduledEvent> Out;
    for (int Channel = 0; Channel < 16; ++Channel) {
        const TChannelState& From = At[size_t(Channel)];
        TChannelState& C = Target[size_t(Channel)];
        for (int N = 0; N < 128; ++N)
            if (C.Controller[size_t(N)] < 0 && From.Controller[size_t(N)] >= 0)
                C.Controller[size_t(N)] = DefaultController(N);
        if (C.Program < 0 && From.Program >= 0) C.Program = 0;
        if (C.PitchBend < 0 && From.PitchBend >= 0) C.PitchBend = 8192;
        if (C.Pressure < 0 && From.Pressure >= 0) C.Pressure = 0;
        // The pedal up first, so that all notes off releases sustained notes too.
        Out.push_back({0, uint8_t(0xB0 | Channel), 64, 0});
        Out.push_back({0, uint8_t(0xB0 | Channel), 123, 0});
    }
    const std::vector<TScheduledEvent> State = RestoreMessages(Target);
    Out.insert(Out.end(), State.begin(), State.end());
    return Out;
}
