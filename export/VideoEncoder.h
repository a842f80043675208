#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The two kinds of file an export writes.
enum class TVideoContainer {
    Mp4,   // H.264 (yuv420p) and AAC
    WebM,  // VP9 (yuv420p) and Opus
};

struct TVideoFormat {
    int Width = 640, Height = 480;  // even: 4:2:0 pictures have whole chroma samples
    int FramesPerSecond = 10;
    int SampleRate = 44100;  // of the stereo sound handed in
};

// Encodes pictures and stereo sound into one file with FFmpeg's libraries. Time stamps come
// from the frame index and the sample count handed in, nothing else. All calls on one thread.
class TVideoEncoder {
public:
    // Creates Path and writes the header; throws EVideoExportError naming Path or the missing
    // encoder.
    // Messages name ShownPath instead when given: the file the user chose, where Path is a
    // temporary one.
    TVideoEncoder(const std::string& Path, TVideoContainer Container, const TVideoFormat& Format,
                  const std::string& ShownPath = {});
    ~TVideoEncoder();
    TVideoEncoder(const TVideoEncoder&) = delete;
    TVideoEncoder& operator=(const TVideoEncoder&) = delete;

    // Width x Height RGBA pixels, rows top to bottom, shown as Count frames from frame First on.
    void AddPicture(const uint8_t* Rgba, int64_t First, int Count = 1);
    // Count stereo samples at the format's sample rate, following those handed in before.
    void AddSound(const float* Left, const float* Right, int Count);
    // Encodes what the encoders still hold and completes the file.
    void Finish();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
