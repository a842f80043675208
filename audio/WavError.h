#pragma once

#include <stdexcept>

// Failures of writing a WAV file; the message is the text shown to the user.
class EWavWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
