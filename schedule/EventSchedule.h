#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "midi/TempoMap.h"
#include "midi/FillLaterAllocator.h"

class TMidiFile;

// One channel message of the song at the sample it is played at: only what playing it needs,
// in 8 bytes, since a huge song holds millions of them (on this machine fresh memory is what
// the open of million.mid mostly waits for: 16 bytes an event made its schedule's 28 MB).
struct TScheduledEvent {
    static constexpr int64_t kLastSample = (int64_t(1) << 39) - 1;

    int64_t Sample : 40 = 0;  // within +-kLastSample: 145 days at 44.1 kHz, 6 in microseconds
    uint64_t Status : 8 = 0;  // 0x80-0xEF
    uint64_t Data1 : 8 = 0;
    uint64_t Data2 : 8 = 0;
};
static_assert(sizeof(TScheduledEvent) == 8);

// A song's events. Growing it with resize() leaves the new ones to be written.
using TScheduledEvents = std::vector<TScheduledEvent, TFillLaterAllocator<TScheduledEvent>>;

// What the channel messages before a point of the song leave on one channel. -1 means the
// song has not set the value yet, so the synthesizer's default holds.
struct TChannelState {
    int16_t Program = -1;
    std::array<int16_t, 128> Controller;
    int32_t PitchBend = -1;  // 14 bits, 8192 is the centre
    int16_t Pressure = -1;   // channel aftertouch

    TChannelState() { Controller.fill(-1); }
    bool operator==(const TChannelState&) const = default;
};

using TChannelSnapshot = std::array<TChannelState, 16>;

// The channel messages of all tracks merged in playing order, timed in samples at SampleRate
// so that playing them rounds nothing, and the song's length.
struct TEventSchedule {
    int32_t SampleRate = 44100;
    // By tick, then track index, then file order within the track.
    TScheduledEvents Events;
    // Time of the song's last event of any kind (meta events included), 0 without events.
    long double EndMs = 0;
    int64_t EndSample = 0;
};

// The sample of a tick at the tempo in force, to the nearest within an event's range, with a
// multiply and an add: computed for every run of events of a huge song, where the tempo map's
// long double division and rounding took a third of the schedule's build. In double the error
// stays far below a sample: a song of hours is some 10^8 samples long.
class TSampleClock {
public:
    TSampleClock(const TTempoMap& Tempo, int32_t SampleRate);

    // To be called after every tempo applied to Tempo.
    void Follow(const TTempoMap& Tempo);
    int64_t SampleAt(int32_t Tick) const {
        const double X = Offset + double(int64_t(Tick) - TempoTick) * PerTick;
        constexpr double Last = double(TScheduledEvent::kLastSample);
        // Adding and taking away 1.5 x 2^52 rounds to the nearest whole number, ties to even,
        // without a call into the maths library; exact below 2^51.
        if (std::fabs(X) < Last) return static_cast<int64_t>((X + 0x1.8p52) - 0x1.8p52);
        return X > 0 ? TScheduledEvent::kLastSample : -TScheduledEvent::kLastSample;
    }

private:
    const int32_t Rate;
    double Offset = 0, PerTick = 0;
    int32_t TempoTick = 0;
};

// Requires a division that gives time.
TEventSchedule BuildEventSchedule(const TMidiFile& File, int32_t SampleRate);

// The lane of each event of the file's schedule, in the schedule's order: the channel + 1 in a
// one-track file, else the track, as the note table numbers them.
std::vector<uint16_t> ScheduleLanes(const TMidiFile& File);

// The channel state that Events[0, End) leave behind: the state to restore when playing
// resumes at Events[End] after a seek.
TChannelSnapshot ChannelStateBefore(std::span<const TScheduledEvent> Events, size_t End);

// The channel messages that take a synthesizer from its defaults to State, in an order that
// works: data entry after the parameter numbers, the program after the bank select. Prepared
// before the audio lock is taken, so that a seek holds it only to send them.
std::vector<TScheduledEvent> RestoreMessages(const TChannelSnapshot& State);

// The channel messages that end every held note and take a synthesizer from the state At
// (the end of a loop) to To (its start), with no reset that would cut what still rings:
// what To leaves unset goes back to the General MIDI default where At had set it.
std::vector<TScheduledEvent> LoopSeamMessages(const TChannelSnapshot& At,
                                              const TChannelSnapshot& To);
