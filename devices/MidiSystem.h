#pragma once

#include "devices/MidiBackend.h"

// The machine's MIDI system as live input and the MIDI output share it: found at start, looked
// for again while there is none (a JACK server may start later), given up when it goes away.
class TMidiSystem {
public:
    TMidiSystem() : FBackend(FindMidiBackend()) {}

    TMidiBackend Backend() const { return FBackend; }
    // Looks again while there is none; returns the system now.
    TMidiBackend Find() {
        if (FBackend == TMidiBackend::None) FBackend = FindMidiBackend();
        return FBackend;
    }
    void Lost() { FBackend = TMidiBackend::None; }

private:
    TMidiBackend FBackend;
};
