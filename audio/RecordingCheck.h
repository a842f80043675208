#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Compares a recording of what was heard with the offline render of the same song: where the
// sound dropped out, how closely the loudness follows, whether anything clipped. Both are
// 16-bit interleaved stereo at one rate; they are compared in 10 ms blocks.
struct TRecordingCheck {
    int32_t Blocks = 0;            // recorded blocks compared, from the first sound to the last
    int32_t LongestDropoutMs = 0;  // longest run silent in the recording, sounding in the render
    std::vector<int32_t> DropoutsMs;  // every such run of 50 ms or more
    int32_t LongestSilenceMs = 0;     // in the recording, the render aside
    double EnvelopeCorrelation = 0;   // of the blocks' peaks, over the blocks compared
    int64_t ClippedSamples = 0;       // at full scale in the recording
    int32_t OffsetMs = 0;             // where in the render the recording's first block falls
};

// The peak of each 10 ms block, over both channels, 0..1.
std::vector<float> BlockPeaks(std::span<const int16_t> Interleaved, int32_t SampleRate);

// Render: the whole song; Recording: part of it, from any point of the song (the recorder may
// start before the player, or while it plays, and stop before the song ends).
TRecordingCheck CheckRecording(std::span<const int16_t> Render, std::span<const int16_t> Recording,
                               int32_t SampleRate);
