#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/MidiBackend.h"

// A connection to a port of the machine that plays MIDI: an external synthesizer.
class TMidiOutputPort {
public:
    using TClock = std::chrono::steady_clock;

    // Connects the client ClientName to Destination. Throws EMidiDeviceError.
    static std::unique_ptr<TMidiOutputPort> Open(TMidiBackend Backend,
                                                 const std::string& ClientName,
                                                 const std::string& Destination);
    virtual ~TMidiOutputPort() = default;

    // One channel message, to be played at Due (at once when Due has passed); program change
    // and channel pressure go out with one data byte. Never blocks.
    virtual void Send(TClock::time_point Due, uint8_t Status, uint8_t Data1, uint8_t Data2) = 0;
    // Drops the messages sent ahead that have not been played yet.
    virtual void Flush() = 0;
    // How long before their time messages should be sent.
    virtual TClock::duration Lead() const = 0;
    // The destination went away (unplugged, its program ended) or the MIDI system did.
    virtual bool Gone() const = 0;

    const std::string& Destination() const { return FDestination; }

protected:
    explicit TMidiOutputPort(std::string Destination) : FDestination(std::move(Destination)) {}

    // The bytes of a channel message: program change and channel pressure have one data byte.
    static uint8_t MessageSize(uint8_t Status) {
        return (Status & 0xF0) == 0xC0 || (Status & 0xF0) == 0xD0 ? 2 : 3;
    }

private:
    const std::string FDestination;
};
