#pragma once

#include <stdexcept>

// Failures of the sequencer; the message is the text shown to the user.
class EMCIDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What every sequencer command but Position says while no song is open.
inline void RequireDeviceOpen(bool Open) {
    if (!Open) throw EMCIDeviceError("No MCI device open");
}
