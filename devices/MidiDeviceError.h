#pragma once

#include <stdexcept>
#include <string>

// A MIDI port that cannot be opened or used; the message names the port.
class EMidiDeviceError : public std::runtime_error {
public:
    explicit EMidiDeviceError(const std::string& Message) : std::runtime_error(Message) {}
};
