/*
 * Writes small WAV files and reads them back byte by byte, checking the header fields, the sample
 * order and the clamping, then checks the error text for files that cannot be written. The
 * expected numbers are worked out by hand rather than taken from the writer.
 */
#include "audio/WavWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/WavError.h"

namespace {

std::vector<unsigned char> ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Goes from the highest byte down, so the bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t Le(const std::vector<unsigned char>& B, size_t At, int Bytes) {
    uint32_t V = 0;
    for (int I = Bytes - 1; I >= 0; --I) V = V << 8 | B[At + size_t(I)];
    return V;
}

TEST(WavWriter, WritesTheHeaderAndClampedSamples) {
    const std::string Path = testing::TempDir() + "wav_writer_test.wav";
    const float Left[3] = {0.5f, 2.0f, -1.0f}, Right[3] = {-0.5f, -3.0f, 0.0f};
    // The frame count is given up front; the two writes below add up to it, 2 + 1 = 3.
    TWavWriter Out(Path, 44100, 3);
    Out.Write(Left, Right, 2);
    Out.Write(Left + 2, Right + 2, 1);
    Out.Finish();

    const std::vector<unsigned char> B = ReadAll(Path);
    // 3 frames of 2 channels at 2 bytes make 12 bytes after the 44 of the header. Stopping here on
    // a mismatch keeps the reads below inside the buffer.
    ASSERT_EQ(B.size(), 44u + 12);
    EXPECT_EQ(std::string(B.begin(), B.begin() + 4), "RIFF");
    EXPECT_EQ(Le(B, 4, 4), 36u + 12);
    EXPECT_EQ(std::string(B.begin() + 8, B.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Le(B, 20, 2), 1u);  // PCM
    EXPECT_EQ(Le(B, 22, 2), 2u);  // stereo
    EXPECT_EQ(Le(B, 24, 4), 44100u);
    EXPECT_EQ(Le(B, 28, 4), 44100u * 4);
    EXPECT_EQ(Le(B, 34, 2), 16u);
    EXPECT_EQ(std::string(B.begin() + 36, B.begin() + 40), "data");
    EXPECT_EQ(Le(B, 40, 4), 12u);
    // Left and right alternate. 0.5 * 32767 = 16383.5 rounds to 16384, while 2.0 and -3.0 are
    // clamped to full scale, so the lowest value is -32767.
    const int16_t Expected[6] = {16384, -16384, 32767, -32767, -32767, 0};
    for (int I = 0; I < 6; ++I)
        EXPECT_EQ(int16_t(Le(B, 44 + 2 * size_t(I), 2)), Expected[I]) << "sample " << I;
}

struct TFailCase {
    const char* Name;
    std::string Path;
    int64_t Frames;
    std::string Message;
};

class WavWriterFails : public testing::TestWithParam<TFailCase> {};

TEST_P(WavWriterFails, WithAMessageOfItsOwn) {
    try {
        // The constructor alone must throw, before a single sample is written.
        TWavWriter Out(GetParam().Path, 44100, GetParam().Frames);
        FAIL() << "no error";
    } catch (const EWavWriteError& E) {
        EXPECT_EQ(std::string(E.what()), GetParam().Message);
    }
}

// The TooLong case asks for 2^30 frames of 4 bytes, 2^32 in all, one more than a 32-bit size can
// hold.
INSTANTIATE_TEST_SUITE_P(
    , WavWriterFails,
    testing::Values(TFailCase{"NoSuchFolder", "/nonexistent-folder/out.wav", 10,
                              "Cannot write \"/nonexistent-folder/out.wav\""},
                    // The RIFF sizes are 32-bit: about 6 h 45 min at 44100 Hz.
                    TFailCase{"TooLong", testing::TempDir() + "too_long.wav", int64_t(1) << 30,
                              "The song is too long for a WAV file"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
