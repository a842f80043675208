#pragma once

#include <stdexcept>
#include <string>

// Failures of reading a MIDI file; the message is the text shown to the user.
class EMidiFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An index outside a list: "List index out of bounds (%d)".
class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};
