#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

struct TVideoExportOptions {
    std::string MidiPath;
    std::string OutPath;  // .mp4 (H.264 + AAC) or .webm (VP9 + Opus)
    int32_t Mode = 1;
    uint64_t Seed = 0;
    int Width = 640, Height = 480;  // odd sizes lose their last column or row
    int FramesPerSecond = 10;       // 10 (one per tick), 30 or 60 (also pictures between)
    float FocalLength = 0;          // of the cameras; 0: the program's framing scaled to Width
    std::string SoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
    // The sound at the loudness files are published at, as ruvo-wav writes it; false keeps
    // the playback gain.
    bool Normalise = true;
};

struct TVideoExportSummary {
    int32_t LengthMs = 0;  // the song's; the file lasts half a second longer
    int32_t Ticks = 0;     // frame clock ticks played, one picture each
    int Width = 0, Height = 0;
    bool Cancelled = false;
};

// Ticks done of the ticks in all, after each tick.
using TExportProgress = std::function<void(int32_t Done, int32_t Total)>;

// Every pass over the song, in order: the loudness measured (one pass or more, counted from 1)
// when the sound is normalised, then the pictures and sound rendered and encoded. Done of
// Total, in the pass's own units, as it goes.
enum class TExportPass { Measuring, Rendering };
using TExportPassProgress =
    std::function<void(TExportPass Pass, int Number, int64_t Done, int64_t Total)>;

// Plays the song offline as the window plays it and writes its pictures and sound into one
// file: 100 ms of sound, then one tick of the frame clock and its picture, until the clock
// stops half a second after the end. The file is written under a temporary name beside OutPath
// and renamed when complete. Cancel is looked at before every tick; a cancelled export returns
// with Cancelled set and leaves no file. Throws EVideoExportError (a std::runtime_error) with a
// message naming the file, or the message of the part that failed (the song, OpenGL).
TVideoExportSummary ExportVideo(const TVideoExportOptions& Options,
                                const TExportProgress& Progress = {},
                                const std::atomic<bool>* Cancel = nullptr,
                                const TExportPassProgress& Passes = {});

// The temporary name an export of OutPath writes to until it is complete.
std::string PartialVideoPath(const std::string& OutPath);
