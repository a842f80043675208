#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiEvent.h"

// The events of one track chunk in file order. Owns its events; an event's address never
// changes while the track lives.
class TMidiTrack {
public:
    TMidiTrack();
    ~TMidiTrack();
    TMidiTrack(const TMidiTrack&) = delete;
    TMidiTrack& operator=(const TMidiTrack&) = delete;

    int32_t EventCount() const { return Count; }
    // Null when Index is outside 0..EventCount-1.
    PMidiEvent EventAt(int32_t Index) const {
        if (uint32_t(Index) < uint32_t(BulkCount)) return Bulk + Index;
        return AddedAt(Index);
    }
    // Appends an event, sets its AbsoluteTicks and pairs a note end with its note-on.
    void AddEvent(std::unique_ptr<TMidiEvent> Event);

    std::string TrackName;
    std::string InstrumentName;
    int32_t TickTotal = 0;

private:
    friend class TMidiFile;

    PMidiEvent AddedAt(int32_t Index) const;
    // The reader's path, on a track without events: parses a track chunk body into one block
    // of its events, storing each set tempo's bpm into Bpm as it comes.
    void ReadBody(const uint8_t* Body, size_t Length, int32_t& Bpm);
    void ReserveBulk(size_t Capacity);
    // Room for a borrowed text of Size bytes in the track's storage.
    void KeepText(TEventText& Text, const uint8_t* Bytes, uint32_t Size);
    // Per note-on status (16 channels) and key byte: index of the latest event with that status
    // and key, or -1. Gives the same match as walking back through the track, in constant time.
    // The key byte is not checked to be below 0x80, hence 256 slots per channel.
    using TLatestNoteOn = std::array<int32_t, 16 * 256>;
    void Settle(TMidiEvent& E, int32_t Index, TLatestNoteOn& Latest);
    void FreeBulk();

    // Events read from a file live side by side in one block (one allocation per track, and
    // a walk over them stays in order in memory); events added later are owned one by one.
    TMidiEvent* Bulk = nullptr;
    int32_t BulkCount = 0;
    size_t BulkBytes = 0;
    std::vector<std::unique_ptr<TMidiEvent>> Added;
    // The texts of the events read from the file, in blocks of growing size.
    std::vector<std::unique_ptr<uint32_t[]>> TextStore;
    uint8_t* TextFree = nullptr;
    size_t TextRoom = 0;
    int32_t Count = 0;
    // Only for events added after reading, made on the first: the reader pairs notes in a
    // table of its own, since a file of hundreds of tracks paid more for a fresh table per
    // track than for reading its events.
    std::unique_ptr<TLatestNoteOn> LatestNoteOn;
};
