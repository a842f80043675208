#pragma once

#include <cstddef>
#include <cstdint>

// Memory for the large arrays a song load fills at once (events, note table). Page faults
// dominated the load of a million-note song, so big blocks are mapped on their own, backed by
// huge pages where the kernel allows, and faulted in with one call instead of one trap per page.
// Measured with blackmidi_run (medians of 4 alternated runs on a busy machine), plain heap
// memory instead made the read of million.mid 385 ms instead of 234 and its note table 125
// instead of 68, of a whole open of about 715 ms; the read of onetrack.mid 192 ms instead of
// 39, of a whole open of about 160 ms.

// At least Bytes of memory aligned for any object; throws std::bad_alloc.
void* AllocateBulk(size_t Bytes);
// Frees what AllocateBulk(Bytes) returned; null is ignored.
void FreeBulk(void* Block, size_t Bytes);
// Address space for up to Bytes (1 MB or more), of which only the pages written cost memory,
// for a block whose size is known only once it is filled: aligned as AllocateBulk's, on huge
// pages, nothing faulted in. Null when Bytes is smaller or the system refuses the space.
void* ReserveBulk(size_t Bytes);
// Room for Bytes as ReserveBulk gives it where it can, else filled in at once as
// AllocateBulk; either way FreeBulk(Bytes) frees it. Throws std::bad_alloc.
inline void* ProvideBulk(size_t Bytes) {
    void* Room = ReserveBulk(Bytes);
    return Room ? Room : AllocateBulk(Bytes);
}
// Gives back all of a block from ReserveBulk(Bytes) but its first Used bytes; returns the
// size to pass FreeBulk from then on.
size_t ShrinkBulk(void* Block, size_t Bytes, size_t Used);
// For memory about to be filled (e.g. a large vector's buffer): huge pages on the whole 2 MB
// spans inside [Block, Block + Bytes), and its pages faulted in. Hints only; the contents stay.
void AdviseBulk(void* Block, size_t Bytes);

// Owns one bulk block and frees it on every way out.
struct TBulkBlock {
    uint8_t* Data = nullptr;
    size_t Size = 0;
    TBulkBlock() = default;
    TBulkBlock(const TBulkBlock&) = delete;
    TBulkBlock& operator=(const TBulkBlock&) = delete;
    ~TBulkBlock() { Reset(); }
    // Bytes filled in at once (AllocateBulk).
    void Allocate(size_t Bytes) {
        Reset();
        Data = static_cast<uint8_t*>(AllocateBulk(Bytes));
        Size = Bytes;
    }
    // Room for up to Bytes of which only the pages written cost memory where the system gives
    // such room (ReserveBulk), else Bytes filled in at once.
    void Reserve(size_t Bytes) {
        Reset();
        Data = static_cast<uint8_t*>(ProvideBulk(Bytes));
        Size = Bytes;
    }
    void Reset() {
        FreeBulk(Data, Size);
        Data = nullptr;
        Size = 0;
    }
};
