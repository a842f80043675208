#pragma once

#include <exception>
#include <string>

#include "midi/MidiFile.h"
#include "control/MciError.h"

// The file name without its folder, as a sequencer's messages name songs.
inline std::string SongName(const std::string& Path) {
    const size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Reads FileName into File for a sequencer's Open; a file that cannot be read fails with
// EMCIDeviceError naming the song.
inline void LoadSong(TMidiFile& File, const std::string& FileName) {
    File.SetFilename(FileName);
    try {
        File.LoadFile();
    } catch (const std::exception& E) {
        throw EMCIDeviceError("Cannot play \"" + SongName(FileName) + "\": " + E.what());
    }
}
