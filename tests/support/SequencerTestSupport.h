/*
 * Gives tests MIDI songs to work on: bytes built in memory go to a folder named after the process
 * id, and a song's path is then loaded back as a TMidiFile.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"

namespace seqtest {

namespace fs = std::filesystem;

// A private folder for the files a test program writes, removed when it ends.
inline fs::path TempDir() {
    struct TTempDir {
        fs::path Path =
            fs::temp_directory_path() / ("ruvo-sequencer-test-" + std::to_string(getpid()));
        TTempDir() { fs::create_directories(Path); }
        ~TTempDir() {
            // With an error_code, remove_all reports a failed removal there instead of throwing,
            // which from a destructor would end the program.
            std::error_code Ignored;
            fs::remove_all(Path, Ignored);
        }
    };
    // Being a local static, the folder appears on the first call and goes at normal program exit.
    static const TTempDir Dir;
    return Dir.Path;
}

inline std::string WriteSong(const std::string& Name, const smf::Bytes& Bytes) {
    const std::string Path = (TempDir() / Name).string();
    smf::Write(Path, Bytes);
    return Path;
}

inline std::unique_ptr<TMidiFile> LoadSong(const std::string& Path) {
    auto File = std::make_unique<TMidiFile>();
    File->SetFilename(Path);
    File->LoadFile();
    return File;
}

inline std::string DemoSong() {
    return std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid";
}

}  // namespace seqtest
