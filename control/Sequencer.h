#pragma once

#include <cstdint>
#include <optional>
#include <memory>
#include <string>

class TMidiFile;
struct TLaneFilter;

// A passage of the song in milliseconds, from StartMs up to EndMs.
struct TLoopSpan {
    int32_t StartMs = 0;
    int32_t EndMs = 0;
    bool operator==(const TLoopSpan&) const = default;
};

// What playback control and the frame clock ask of the sequencer (MediaPlayer1). Times are
// milliseconds of the music. Play, Stop, Length, SetPosition and Rewind throw EMCIDeviceError
// "No MCI device open" when no file is open; Position and SetTimeFormatMilliseconds do not.
class TSequencer {
public:
    virtual ~TSequencer() = default;

    // Closes the open file, if any, and opens FileName; position 0 afterwards.
    virtual void Open(const std::string& FileName) = 0;
    // Open for a file the caller has just loaded into Loaded: a sequencer that plays our own
    // reader's events takes them from there instead of reading the file a second time.
    virtual void OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) {
        (void)Loaded;
        Open(FileName);
    }
    virtual void SetTimeFormatMilliseconds() = 0;
    virtual void Play() = 0;  // returns at once
    virtual void Stop() = 0;
    virtual int32_t Position() = 0;
    virtual void SetPosition(int32_t Ms) = 0;
    virtual void Rewind() = 0;
    virtual int32_t Length() = 0;
    virtual bool IsOpen() const = 0;

    // The player's own controls; a sequencer without them plays the song as written. Speed
    // is in per cent of the song's tempo, applied at once, playing or not; positions and the
    // length stay in the song's time. A loop (kept until cleared or a new song opens) takes
    // playback from its end back to its start, held notes ended and the state at the start
    // restored; LoopJumps counts those jumps, so that the pictures can follow.
    virtual void SetSpeed(int32_t Percent) { (void)Percent; }
    virtual int32_t Speed() const { return 100; }
    virtual void SetLoop(std::optional<TLoopSpan> Loop) { (void)Loop; }
    virtual std::optional<TLoopSpan> Loop() const { return std::nullopt; }
    virtual uint32_t LoopJumps() const { return 0; }
    // Keeps muted lanes silent from now on (null: every lane sounds). A sequencer that cannot
    // tell lanes apart ignores it.
    virtual void SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) { (void)Filter; }
};
