/*
 * Writes the whole header from the announced frame count, so nothing is patched afterwards, then
 * appends each block as little-endian 16-bit samples. Write does not check the stream; its error
 * state sticks, and Finish reports it.
 */
#include "audio/WavWriter.h"

#include <algorithm>
#include <cmath>

#include "audio/WavError.h"

namespace {

// Lowest byte first whatever the machine's byte order: 44100 in 4 bytes becomes 44 AC 00 00 in
// hex.
void PutLe(std::ofstream& Out, uint32_t V, int Bytes) {
    for (int I = 0; I < Bytes; ++I) Out.put(char((V >> (8 * I)) & 0xFF));
}

}  // namespace

TWavWriter::TWavWriter(const std::string& Path, int32_t SampleRate, int64_t Frames) : FPath(Path) {
    // Four bytes per frame; a negative count becomes 0. The RIFF size adds the 36 header bytes
    // that follow it, hence the margin in the limit.
    const uint64_t DataBytes = uint64_t(std::max<int64_t>(Frames, 0)) * 4;
    // The RIFF sizes are 32-bit.
    if (DataBytes > UINT32_MAX - 36) throw EWavWriteError("The song is too long for a WAV file");
    FOut.open(Path, std::ios::binary | std::ios::trunc);
    if (!FOut) throw EWavWriteError("Cannot write \"" + Path + "\"");
    FOut.write("RIFF", 4);
    PutLe(FOut, uint32_t(36 + DataBytes), 4);
    FOut.write("WAVEfmt ", 8);
    PutLe(FOut, 16, 4);
    PutLe(FOut, 1, 2);  // PCM
    PutLe(FOut, 2, 2);  // stereo
    PutLe(FOut, uint32_t(SampleRate), 4);
    // Bytes per second, then bytes per frame, then bits per sample.
    PutLe(FOut, uint32_t(SampleRate) * 4, 4);
    PutLe(FOut, 4, 2);
    PutLe(FOut, 16, 2);
    FOut.write("data", 4);
    PutLe(FOut, uint32_t(DataBytes), 4);
}

void TWavWriter::Write(const float* Left, const float* Right, int32_t Frames) {
    FBytes.resize(size_t(std::max(Frames, 0)) * 4);
    char* P = FBytes.data();
    for (int32_t I = 0; I < Frames; ++I) {
        for (float V : {Left[I], Right[I]}) {
            const auto S = int16_t(std::lrint(std::clamp(V, -1.0f, 1.0f) * 32767.0f));
            *P++ = char(uint16_t(S) & 0xFF);
            *P++ = char(uint16_t(S) >> 8);
        }
    }
    FOut.write(FBytes.data(), std::streamsize(FBytes.size()));
}

void TWavWriter::Finish() {
    if (!FOut.flush()) throw EWavWriteError("Cannot write \"" + FPath + "\"");
}
