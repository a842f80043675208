#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A 16-bit stereo PCM WAV file of a length known up front, written block by block from float
// samples (clamped to -1..1). Shared by the offline render and whatever else writes sound.
// Every failure throws EWavWriteError naming the file.
class TWavWriter {
public:
    // Creates the file and writes the header for Frames frames.
    TWavWriter(const std::string& Path, int32_t SampleRate, int64_t Frames);
    void Write(const float* Left, const float* Right, int32_t Frames);
    // Flushes the file; the frames written must be the number announced.
    void Finish();

private:
    std::string FPath;
    std::ofstream FOut;
    std::vector<char> FBytes;
};
