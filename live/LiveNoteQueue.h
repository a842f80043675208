#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "live/LiveNote.h"

// Hands live notes from one MIDI thread to the GUI thread without locks or allocation. When
// the queue is full the producer drops the oldest note, so the pictures show what was played
// last and the MIDI thread never waits; the dropped notes are counted.
class TLiveNoteQueue {
public:
    // Capacity is rounded up to a power of two.
    explicit TLiveNoteQueue(size_t Capacity = 1024);

    // Producer side (one thread).
    void Push(const TLiveNote& Note);
    // Consumer side (one thread); false when empty.
    bool Pop(TLiveNote& Note);
    // Consumer side: drops all but the newest Keep notes, counted as dropped.
    void KeepNewest(size_t Keep);

    // Consumer side: no note waits.
    bool Empty() const { return FTail.load() == FHead.load(); }
    size_t Capacity() const { return FMask + 1; }
    uint64_t Pushed() const { return FHead.load(); }
    uint64_t Dropped() const { return FDropped.load(); }

private:
    // A note packs into one word, so a slot can be read while the producer overwrites it.
    std::unique_ptr<std::atomic<uint32_t>[]> FSlots;
    size_t FMask = 0;
    std::atomic<uint64_t> FHead{0};  // next slot to write; written by the producer only
    // Next slot to read; the consumer moves it on taking a note, the producer on dropping one.
    std::atomic<uint64_t> FTail{0};
    std::atomic<uint64_t> FDropped{0};
};
