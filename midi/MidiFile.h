#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiTrack.h"
#include "midi/TimeDivision.h"

enum class TFileFormat { single, multi_synch, multi_asynch };

// Reads a Standard MIDI File into tracks of events. Errors are thrown as EMidiFileError
// (reading) or EListError (TrackAt) with the user-facing message.
class TMidiFile {
public:
    TMidiFile();
    ~TMidiFile();
    TMidiFile(const TMidiFile&) = delete;
    TMidiFile& operator=(const TMidiFile&) = delete;
    TMidiFile(TMidiFile&&) noexcept;
    TMidiFile& operator=(TMidiFile&&) noexcept;

    const std::string& Filename() const { return FFilename; }
    void SetFilename(const std::string& Value) { FFilename = Value; }

    // Replaces all tracks with those of the file named by Filename. Starts from the state of a
    // new component, so that no value of the file read before shows through. A RIFF MIDI
    // (.rmi) file gives the Standard MIDI File it wraps.
    void LoadFile();
    // Same as LoadFile, but parses a whole file image held in memory (no open errors).
    void LoadFromMemory(const uint8_t* Data, size_t Size);

    int32_t NumberOfTracks() const { return FNumberOfTracks; }
    // The header's division word as it stands (0-65535), a time code one included.
    int32_t TicksPerQuarter() const { return FTicksPerQuarter; }
    TTimeDivision Division() const { return TTimeDivision(FTicksPerQuarter); }
    TFileFormat FileFormat() const { return FFileFormat; }
    int32_t Bpm() const { return FBpm; }
    // Stores 60000000 div (60000000 div Value) unless Value equals the current Bpm.
    void SetBpm(int32_t Value);

    // Throws EListError "List index out of bounds (%d)" outside 0..track count-1.
    TMidiTrack* TrackAt(int32_t Index) const;

private:
    class TChunkSource;
    class TFileSource;
    class TMemorySource;
    struct TTrackBody {
        const uint8_t* Data;
        size_t Length;
    };
    void Reset();
    void LoadImage(const uint8_t* Data, size_t Size, size_t Readable, int ReadErrno);
    void ReadChunks(TChunkSource& Source);
    void ParseTracks(const std::vector<TTrackBody>& Bodies);
    void ParseHeader(const uint8_t* Body, size_t Length);
    void ParseTrack(const uint8_t* Body, size_t Length);

    std::string FFilename;
    int32_t FNumberOfTracks = 0;
    int32_t FTicksPerQuarter = 0;
    TFileFormat FFileFormat = TFileFormat::single;
    int32_t FBpm = 0;
    std::vector<std::unique_ptr<TMidiTrack>> FTracks;
};
