#pragma once

#include <stdexcept>
#include <string>

// Failures of the MIDI module; the message is the text shown to the user.
class EMidiFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index outside a list: "List index out of bounds (%d)". A kind of the module's error, so
// that one catch holds every failure of the reader.
class EListError : public EMidiFileError {
public:
    using EMidiFileError::EMidiFileError;
};
