#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A video file as libavformat and libavcodec read it back, for checking exports.
struct TDecodedVideo {
    int VideoStreams = 0, AudioStreams = 0, OtherStreams = 0;
    std::string VideoCodec, AudioCodec, PixelFormat;
    int Width = 0, Height = 0, SampleRate = 0, Channels = 0;
    double VideoSeconds = 0, AudioSeconds = 0;  // stream durations as the container gives them
    struct TPicture {
        double Time;                // seconds
        std::vector<uint8_t> Luma;  // Width x Height
    };
    std::vector<TPicture> Pictures;
    double SoundStart = 0;     // time of Sound[0], seconds
    std::vector<float> Sound;  // left + right, one value per sample
};

// Opens Path and decodes every picture and sample; throws std::runtime_error when it cannot.
TDecodedVideo DecodeVideo(const std::string& Path);
