#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devices/MidiBackend.h"
#include "devices/RtMidiClient.h"

// A connection to a port of the machine that plays MIDI: an external synthesizer.
class TMidiOutputPort {
public:
    // Connects the client ClientName to Destination. Throws EMidiDeviceError.
    TMidiOutputPort(TMidiBackend Backend, const std::string& ClientName,
                    const std::string& Destination);

    // One channel message; program change and channel pressure go out with one data byte.
    void Send(uint8_t Status, uint8_t Data1, uint8_t Data2);
    const std::string& Destination() const { return FDestination; }

private:
    TRtMidiErrors FErrors;
    const std::string FDestination;
    std::unique_ptr<RtMidiOut> FClient;
};
