#pragma once

#include <cstdint>

#include "midi/EventText.h"

// One event of a track, as read from the file. Plain data; the track owns it.
struct TMidiEvent {
    uint8_t Status =
        0;  // status in force: 0x80-0xEF channel, 0xFF meta, 0xF0-0xFE system, 0 none yet
    uint8_t Data1 = 0;  // key of a note message; meta type of a meta event
    uint8_t Data2 = 0;  // velocity of a note message
    TEventText Text;    // meta events: every data byte, zero bytes included
    int32_t DeltaTicks = 0;
    int32_t AbsoluteTicks = 0;
    int32_t NoteLength = 0;  // note-on: ticks to its matched end; matched end: -1; else 0
};

// Millions of events are held at once: the size is what a load mostly costs.
static_assert(sizeof(TMidiEvent) == 24);

using PMidiEvent = TMidiEvent*;
