#include "live/LiveNoteQueue.h"

#include <bit>

namespace {

uint32_t Pack(const TLiveNote& N) {
    return uint32_t(N.Channel) << 16 | uint32_t(N.Pitch) << 8 | N.Velocity;
}

TLiveNote Unpack(uint32_t V) {
    return {uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)};
}

}  // namespace

TLiveNoteQueue::TLiveNoteQueue(size_t Capacity) {
    const size_t Size = std::bit_ceil(Capacity < 1 ? size_t(1) : Capacity);
    FSlots = std::make_unique<std::atomic<uint32_t>[]>(Size);
    FMask = Size - 1;
}

// Both sides move the tail with compare-and-swap: a reader whose swap fails lost its note to
// a drop and reads again. All operations are sequentially consistent, so a reader that saw a
// slot already overwritten also sees the tail that the drop moved on.
void TLiveNoteQueue::Push(const TLiveNote& Note) {
    const uint64_t Head = FHead.load();
    uint64_t Tail = FTail.load();
    while (Head - Tail > FMask) {
        if (FTail.compare_exchange_weak(Tail, Tail + 1)) {
            FDropped.fetch_add(1);
            break;
        }
    }
    FSlots[Head & FMask].store(Pack(Note));
    FHead.store(Head + 1);
}

bool TLiveNoteQueue::Pop(TLiveNote& Note) {
    uint64_t Tail = FTail.load();
    while (Tail != FHead.load()) {
        const uint32_t Value = FSlots[Tail & FMask].load();
        if (FTail.compare_exchange_weak(Tail, Tail + 1)) {
            Note = Unpack(Value);
            return true;
        }
    }
    return false;
}

void TLiveNoteQueue::KeepNewest(size_t Keep) {
    uint64_t Tail = FTail.load();
    for (;;) {
        const uint64_t Head = FHead.load();
        if (Head - Tail <= Keep) return;
        if (FTail.compare_exchange_weak(Tail, Head - Keep)) {
            FDropped.fetch_add(Head - Keep - Tail);
            return;
        }
    }
}
