#include "midi/EventText.h"

#include <new>

void TEventText::Own(std::string_view Bytes) {
    Clear();
    if (Bytes.empty()) return;
    // Whole 32-bit words keep the block 4-aligned, which frees the low bit for the mark.
    uint32_t* Words = new uint32_t[(BlockBytes(Bytes.size()) + 3) / 4];
    uint8_t* Block = reinterpret_cast<uint8_t*>(Words);
    std::memcpy(StartBlock(Block, uint32_t(Bytes.size())), Bytes.data(), Bytes.size());
    Store(reinterpret_cast<uintptr_t>(Block) | kOwned);
}

void TEventText::Release() {
    const uintptr_t V = Load();
    if (V & kOwned) delete[] reinterpret_cast<uint32_t*>(V & ~kOwned);
    Clear();
}
