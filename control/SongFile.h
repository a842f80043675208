#pragma once

#include <exception>
#include <string>

#include "midi/MidiFile.h"
#include "control/MciError.h"

// The file name without its folder, as the banner and every message name songs; both
// separators count, so Windows-style paths work too.
inline std::string SongName(const std::string& Path) {
    const size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// A sequencer's failed open, naming the song.
inline EMCIDeviceError CannotPlay(const std::string& FileName, const std::string& Why) {
    return EMCIDeviceError("Cannot play \"" + SongName(FileName) + "\": " + Why);
}

// Reads FileName into File for a sequencer's Open; a file that cannot be read fails with
// EMCIDeviceError naming the song.
inline void LoadSong(TMidiFile& File, const std::string& FileName) {
    File.SetFilename(FileName);
    try {
        File.LoadFile();
    } catch (const std::exception& E) {
        throw CannotPlay(FileName, E.what());
    }
}

// A song whose header gives no time cannot be played: no event would have a time.
inline void RequireTimeDivision(const std::string& FileName, const TMidiFile& File) {
    if (!File.Division().GivesTime()) throw CannotPlay(FileName, "the file gives no time division");
}
