#pragma once

#include <cstddef>
#include <cstdint>

#include "midi/MidiEvent.h"

// The microseconds per quarter note that set-tempo data gives: its first three bytes, big
// endian. 0 when the data changes nothing: fewer than three bytes, or a tempo of 0.
inline uint32_t TempoValue(const uint8_t* Data, size_t Size) {
    if (Size < 3) return 0;
    return uint32_t(Data[0]) << 16 | uint32_t(Data[1]) << 8 | uint32_t(Data[2]);
}

// The tempo a set-tempo event sets; 0 for any other event and for one that changes nothing.
inline uint32_t TempoOf(const TMidiEvent& E) {
    if (E.Status != 0xFF || E.Data1 != 0x51) return 0;
    return TempoValue(reinterpret_cast<const uint8_t*>(E.Text.data()), E.Text.size());
}
