#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

struct TRenderOptions {
    std::string MidiPath;
    std::string OutDir;
    int32_t Mode = 1;
    uint64_t Seed = 0;
    int Width = 640, Height = 480;
    // Ticks whose time (tick number x 100 ms) lies in From..To are drawn, every Every-th tick.
    int32_t FromMs = 0;
    int32_t ToMs = INT32_MAX;
    int32_t Every = 1;
};

struct TRenderSummary {
    int32_t LengthMs = 0;
    int32_t Ticks = 0;
    int32_t Frames = 0;
};

// Plays the song as the program does (File/Open, Play, one frame clock tick per 100 ms of a
// simulated sequencer) and writes the chosen ticks' pictures as OutDir/frame_NNNNNN.png, NNNNNN
// the tick number. Throws std::exception with a message for the user.
TRenderSummary RenderSong(const TRenderOptions& Options,
                          const std::function<void(const std::string& Path)>& OnFrame = {});

// The file name of tick Tick's picture.
std::string FrameFileName(int32_t Tick);
