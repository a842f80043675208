#pragma once

#include <stdexcept>
#include <string>

// A File/Open that failed. The failure that stopped it (the reader's, the note table's or the
// sequencer's) stays nested inside: std::rethrow_if_nested gives it back.
class EOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message of a failed open of Path: its Name (without the folder) on a first line, the
// failure's own text below, and a plain word when the file does not begin like a MIDI file at
// all (neither "MThd" nor a RIFF "RMID" wrapper). A folder or an empty file gets the plain word
// alone.
std::string OpenErrorMessage(const std::string& Path, const std::string& Name,
                             const std::string& Reason);
