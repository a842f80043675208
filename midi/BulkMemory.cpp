#include "midi/BulkMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// Smaller blocks come from the heap: a mapping of their own would cost more than it saves.
constexpr size_t kMapAbove = size_t(1) << 20;
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr uintptr_t kPage = 4096;
constexpr size_t kPopulateAbove = size_t(64) << 10;

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels refuse it and pages fault in as used
#endif

// Faults in the whole pages inside [Block, Block + Bytes); the contents stay.
void PopulatePages(void* Block, size_t Bytes) {
    const uintptr_t First = (reinterpret_cast<uintptr_t>(Block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t Last = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(kPage - 1);
    if (Last > First) ::madvise(reinterpret_cast<void*>(First), Last - First, MADV_POPULATE_WRITE);
}

// A mapped block takes whole huge pages: on a virtual machine that fills guest page tables on
// demand, the first touch of each small page cost about 5 us even after the kernel faulted it
// in, which made a block's partial last huge page cost as much as ten whole ones.
size_t MappedBytes(size_t Bytes) {
    return (Bytes + kHugePage - 1) & ~(kHugePage - 1);
}

// Whole huge pages for Bytes, starting on a huge page boundary; null when refused.
void* MapHuge(size_t Bytes) {
    // Mapped with room to start on a huge page boundary; the spare ends go back at once.
    Bytes = MappedBytes(Bytes);
    const size_t Span = Bytes + kHugePage;
    if (Span < Bytes) return nullptr;
    void* Mapped =
        ::mmap(nullptr, Span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (Mapped == MAP_FAILED) return nullptr;
    const uintptr_t Base = reinterpret_cast<uintptr_t>(Mapped);
    const uintptr_t Start = (Base + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t End = Start + Bytes;
    if (Start > Base) ::munmap(Mapped, Start - Base);
    if (Base + Span > End) ::munmap(reinterpret_cast<void*>(End), Base + Span - End);
    void* Block = reinterpret_cast<void*>(Start);
    ::madvise(Block, Bytes, MADV_HUGEPAGE);
    return Block;
}

}  // namespace

void* AllocateBulk(size_t Bytes) {
    if (Bytes < kMapAbove) {
        void* Block = ::operator new(Bytes);
        // Fresh heap pages would fault one by one as they are filled.
        if (Bytes >= kPopulateAbove) PopulatePages(Block, Bytes);
        return Block;
    }
    void* Block = MapHuge(Bytes);
    if (!Block) throw std::bad_alloc();
    ::madvise(Block, MappedBytes(Bytes), MADV_POPULATE_WRITE);
    return Block;
}

void* ReserveBulk(size_t Bytes) {
    return Bytes >= kMapAbove ? MapHuge(Bytes) : nullptr;
}

size_t ShrinkBulk(void* Block, size_t Bytes, size_t Used) {
    if (Bytes < kMapAbove) return Bytes;
    // Still a mapped block for FreeBulk, however little is used.
    const size_t Keep = std::max(Used, kMapAbove);
    const size_t From = MappedBytes(Keep), To = MappedBytes(Bytes);
    if (To > From) ::munmap(static_cast<char*>(Block) + From, To - From);
    return Keep;
}

void FreeBulk(void* Block, size_t Bytes) {
    if (!Block) return;
    if (Bytes < kMapAbove)
        ::operator delete(Block);
    else
        ::munmap(Block, MappedBytes(Bytes));
}

void AdviseBulk(void* Block, size_t Bytes) {
    if (Bytes < kMapAbove) return;
    const uintptr_t Start = (reinterpret_cast<uintptr_t>(Block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t End = (reinterpret_cast<uintptr_t>(Block) + Bytes) & ~(kHugePage - 1);
    if (End > Start) ::madvise(reinterpret_cast<void*>(Start), End - Start, MADV_HUGEPAGE);
    PopulatePages(Block, Bytes);
}
