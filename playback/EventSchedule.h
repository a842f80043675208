#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TMidiFile;

// Turns ticks into milliseconds of the music with the file's tempo events, at the exact tempo
// (B = 60000000 / T beats per minute, T in microseconds per quarter). 120 bpm holds until the
// first tempo event; a tempo event shorter than 3 bytes or of value 0 changes nothing. A time
// code division times ticks in real time.
class TTempoMap {
public:
    // Collects the tempo events of every track; the file's division must give time.
    explicit TTempoMap(const TMidiFile& File);

    long double TimeMs(int32_t Tick) const;

private:
    struct TSegment {
        int32_t Tick;         // where this tempo starts
        long double StartMs;  // time of that tick
        long double MsPerTick;
    };
    std::vector<TSegment> Segments;  // by tick; never empty
};

// One channel message of the song at its time of the music: only what playing it needs, since
// a huge song holds millions of them.
struct TScheduledEvent {
    double TimeMs = 0;
    uint8_t Status = 0;  // 0x80-0xEF
    uint8_t Data1 = 0;
    uint8_t Data2 = 0;
};
static_assert(sizeof(TScheduledEvent) == 16);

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

// The channel messages of all tracks merged in playing order, and the song's length.
struct TEventSchedule {
    // By tick, then track index, then file order within the track.
    std::vector<TScheduledEvent> Events;
    // Time of the song's last event of any kind (meta events included), 0 without events.
    long double EndMs = 0;
};

// Requires a division that gives time.
TEventSchedule BuildEventSchedule(const TMidiFile& File);

// The channel state that Events[0, End) leave behind: the state to restore when playing
// resumes at Events[End] after a seek.
TChannelSnapshot ChannelStateBefore(const std::vector<TScheduledEvent>& Events, size_t End);

// The channel messages that take a synthesizer from its defaults to State, in an order that
// works: data entry after the parameter numbers, the program after the bank select. Prepared
// before the audio lock is taken, so that a seek holds it only to send them.
std::vector<TScheduledEvent> RestoreMessages(const TChannelSnapshot& State);
