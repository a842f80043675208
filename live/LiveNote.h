#pragma once

#include <cstdint>

// A note-on that came from MIDI input, as the pictures need it.
struct TLiveNote {
    uint8_t Channel = 0;  // 0 to 15
    uint8_t Pitch = 0;
    uint8_t Velocity = 0;  // 1 to 127
};
